// Fuzzes the packer's listing of a packaged file: any bytes, no crash, and
// either a description or one error line.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pack_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const pack::Listing l =
      pack::describe_package(std::string_view(reinterpret_cast<const char*>(data), size));
  if (l.text.empty() && l.error.empty())
    std::abort();
  if (l.error.find('\n') != std::string::npos && l.error.find('\n') + 1 != l.error.size())
    std::abort();
  return 0;
}

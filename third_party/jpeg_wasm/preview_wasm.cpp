// The page preview's maker for the browser: the same code as the native
// writers', called from JavaScript over WebAssembly memory.
#include "preview.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <cstring>

extern "C" {

// The preview of the `size` bytes at `jpeg`, in a buffer of its own whose
// length is put at `*out_size` (0 and no buffer when there is none); the
// caller frees it.
EMSCRIPTEN_KEEPALIVE unsigned char* tormelin_preview(const unsigned char* jpeg, size_t size,
                                                    size_t* out_size) {
  const std::string bytes =
      picture::jpeg_preview(std::string_view(reinterpret_cast<const char*>(jpeg), size));
  *out_size = bytes.size();
  if (bytes.empty())
    return nullptr;
  auto* out = static_cast<unsigned char*>(std::malloc(bytes.size()));
  if (!out) {
    *out_size = 0;
    return nullptr;
  }
  std::memcpy(out, bytes.data(), bytes.size());
  return out;
}
}

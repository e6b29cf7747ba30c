// What a packaged file holds, read back the way the viewer reads it.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace pack {

struct Listing {
  std::string text;   // lines describing the parts found
  std::string error;  // one line when there is no readable package; empty otherwise
};

// Describes the package in the bytes of a whole file. Accepts any bytes.
Listing describe_package(std::string_view file);

// Reads `path` (a regular file) and describes it; errors name the path.
Listing list_package(const QString& path);

}  // namespace pack

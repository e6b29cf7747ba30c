// The name and version a viewer's file carries (see version_mark.h), read
// from the ELF section table of the stub part of a show.
#pragma once

#include <string>
#include <string_view>

namespace pack {

// "Tormelin 1.0.0" from the stub's version section; empty when the bytes are
// no 64-bit ELF file or hold no such section (stubs from before versions).
// Accepts any bytes; what is returned is printable ASCII only.
std::string stub_version(std::string_view stub);

}  // namespace pack

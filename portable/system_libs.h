// The desktop's C library and C++ runtime beside the ones the runtime
// carries: which is newer. The carried copies are used only where the
// desktop's own are older (or missing), so that a newer desktop keeps its
// own, which its graphics driver may need.
//
// "Newer" is read from the ELF version definitions, the names the library
// exports its symbols under (GLIBC_2.36, GLIBCXX_3.4.30, GCC_12.0.0): a
// library that defines a higher version has every symbol of a lower one.
// For a library without them (FreeType) it is the version in the name of
// the file its soname links to (libfreetype.so.6.18.3), which libtool
// raises with every interface added. A desktop library whose version cannot
// be read is kept, as before.
// Where the desktop keeps a library is what its dynamic loader would find:
// the loader's cache (/etc/ld.so.cache), else the loader's own folder and
// the usual library folders.
//
// Plain system calls only: the launcher is a static program and can neither
// load the desktop's C library nor ask it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace system_libs {

using Version = std::vector<unsigned>;  // 2.36 -> {2, 36}; empty: none

// The file name of this architecture's dynamic loader (ld-linux-x86-64.so.2).
const char* loader_name();

// The highest version that the shared object at `path` defines under names
// `prefix` followed by numbers and dots ("GLIBC_" matches GLIBC_2.36 but not
// GLIBC_PRIVATE). Empty when the file is unreadable or defines none.
Version highest_version(const std::string& path, std::string_view prefix);

// a < b, number by number (2.9 < 2.10; 3.4 < 3.4.1).
bool older(const Version& a, const Version& b);

// The path that the loader's cache file `cache` gives for `soname` on this
// machine's architecture; empty when it lists none. Reads the formats of
// glibc 2.0 to today's (old, new and the two together).
std::string from_cache(const std::string& cache, std::string_view soname);

// "2.36" -> {2, 36}; empty unless numbers separated by single dots.
Version parse_version(std::string_view text);

// The version in the name of the file that `path` (named `soname`) links
// to: libfreetype.so.6 -> libfreetype.so.6.18.3 -> {6, 18, 3}; else empty.
Version file_version(const std::string& path, std::string_view soname);

// The desktop's copy of `soname` (see above); empty when there is none.
// `root` is put in front of every path looked at (empty for the desktop).
std::string desktop_library(std::string_view soname, const std::string& root = "");

// A desktop library that the runtime carries too, in the folder `dir` of
// the runtime; `prefix` names the symbol versions compared, empty for the
// file name's version; `version` is the carried copy's.
struct Substitute {
  std::string soname, dir, prefix;
  Version version;
};

// The runtime's list of them (bundle.py writes it): one line each,
// "SONAME DIR PREFIX VERSION", PREFIX "-" for the file name's version, DIR
// a folder under sys/. Lines that are not of this form are left out.
std::vector<Substitute> parse_substitutes(std::string_view text);

// True when the desktop has no copy of the library or one of a known lower
// version than the carried one.
bool desktop_older(const Substitute& carried, const std::string& root = "");

}  // namespace system_libs

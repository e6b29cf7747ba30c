// The launcher's reading of the desktop's libraries: version definitions,
// the loader's cache in its three formats, and the choice it leads to.
#include "system_libs.h"

#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using system_libs::Version;

namespace {

// Cache flags: a 64-bit library of this machine and a 32-bit one.
constexpr std::int32_t kOurs = 0x0303;
constexpr std::int32_t kI386 = 0x0003;

// One cache entry: its flags, the library name that is looked up and the path it leads to.
struct Entry {
  std::int32_t flags;
  std::string key, value;
};

// Appends the raw bytes of the value in host byte order.
void put32(std::string& d, std::uint32_t v) { d.append(reinterpret_cast<char*>(&v), 4); }
void put64(std::string& d, std::uint64_t v) { d.append(reinterpret_cast<char*>(&v), 8); }

// A cache file as ldconfig writes it: "old", "new" or "compat" (old, then
// new, 8-aligned).
std::string make_cache(const std::string& format, const std::vector<Entry>& entries) {
  // Old format: a 12-byte magic with its NUL and an entry count. Each entry then holds flags and
  // two offsets into the string table that follows the entries, counted from the start of that
  // table.
  std::string old_part, new_part;
  {
    std::string strings;
    std::vector<std::uint32_t> at;
    for (const Entry& e : entries) {
      at.push_back(static_cast<std::uint32_t>(strings.size()));
      strings += e.key + '\0';
      at.push_back(static_cast<std::uint32_t>(strings.size()));
      strings += e.value + '\0';
    }
    old_part = "ld.so-1.7.0";
    old_part += '\0';
    put32(old_part, static_cast<std::uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
      put32(old_part, static_cast<std::uint32_t>(entries[i].flags));
      put32(old_part, at[2 * i]);
      put32(old_part, at[2 * i + 1]);
    }
    if (format == "old") return old_part + strings;
  }
  // New-format offsets count from the start of the new part. That part has a 48-byte header
  // (20-byte magic, count, table length, 20 bytes) plus 24 bytes per entry, so with three entries
  // the first name sits at 120.
  const size_t head = 48 + 24 * entries.size();
  std::string strings;
  new_part = "glibc-ld.so.cache1.1";
  put32(new_part, static_cast<std::uint32_t>(entries.size()));
  put32(new_part, 0);  // string table length, unread
  new_part.append(20, '\0');  // flags, extension offset, unused
  for (const Entry& e : entries) {
    put32(new_part, static_cast<std::uint32_t>(e.flags));
    put32(new_part, static_cast<std::uint32_t>(head + strings.size()));
    strings += e.key + '\0';
    put32(new_part, static_cast<std::uint32_t>(head + strings.size()));
    strings += e.value + '\0';
    // The last 12 bytes of each 24-byte entry stay zero.
    put32(new_part, 0);
    put64(new_part, 0);
  }
  new_part += strings;
  if (format == "new") return new_part;
  // Compat pads the old header and entries to a multiple of 8 (52 bytes for three entries become
  // 56) and appends the whole new part. The old entries' strings are not written.
  old_part.resize((old_part.size() + 7) & ~size_t{7}, '\0');
  return old_part + new_part;
}

// Gives each test a fresh directory made by mkdtemp, removed with all its contents afterwards.
class SystemLibs : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/system-libs-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Writes `bytes` under the directory, making parent folders, and returns the full path. The
  // temporary stream closes at the end of its statement, so the file is complete before the path
  // is used.
  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path p = fs::path(dir_) / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  std::string dir_;
};

// Versions are compared number by number, so 1.10 beats 1.2. A prefix with no numbered versions,
// or a missing file, gives an empty Version.
TEST(Versions, HighestOfThePrefixNumberByNumber) {
  struct Case {
    const char* file;
    const char* prefix;
    Version want;
  } cases[] = {
      {VERSIONS_OLD, "TEST_", {1, 10}},  // 1.10 above 1.2; TEST_PRIVATE is no number
      {VERSIONS_NEW, "TEST_", {1, 10, 1}},
      {VERSIONS_OLD, "TESTXX_", {9, 0}},  // as GLIBCXX_ beside GLIBC_
      {VERSIONS_OLD, "OTHER_", {}},
      {VERSIONS_OLD, "libversions_old", {}},  // the file's own name node
      {"/nonexistent/libc.so.6", "GLIBC_", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(system_libs::highest_version(c.file, c.prefix), c.want) << c.file << " " << c.prefix;
  // A version that is a leading part of a longer one counts as older, so an empty version is older
  // than 0. 12.0.0 is not older than 7.0.0 because numbers, not text, are compared.
  EXPECT_TRUE(system_libs::older({2, 9}, {2, 10}));
  EXPECT_TRUE(system_libs::older({3, 4}, {3, 4, 1}));
  EXPECT_TRUE(system_libs::older({}, {0}));
  EXPECT_FALSE(system_libs::older({2, 31}, {2, 31}));
  EXPECT_FALSE(system_libs::older({12, 0, 0}, {7, 0, 0}));
}

TEST_F(SystemLibs, NonsenseFilesHaveNoVersion) {
  std::string elf(64, '\0');
  // The literal is split because E is a hex digit and would join the \x7f escape. The rest of the
  // 64 bytes stay zero after the class, data and version bytes.
  std::memcpy(elf.data(), "\x7f" "ELF\x02\x01\x01", 7);
  for (const std::string& bytes : {std::string(), std::string("\x7f" "ELF"), elf,
                                   std::string(4096, '\xff')})
    EXPECT_TRUE(system_libs::highest_version(write("junk.so", bytes), "GLIBC_").empty());
}

TEST_F(SystemLibs, CacheGivesThisArchitecturesPathInEveryFormat) {
  // The 32-bit libc comes before the 64-bit one, so a lookup that ignored the flags would return
  // the wrong path.
  const std::vector<Entry> entries = {{kOurs, "libz.so.1", "/lib/x86_64-linux-gnu/libz.so.1"},
                                      {kI386, "libc.so.6", "/lib/i386-linux-gnu/libc.so.6"},
                                      {kOurs, "libc.so.6", "/lib/x86_64-linux-gnu/libc.so.6"}};
  for (const char* format : {"old", "new", "compat"}) {
    const std::string cache = write(format, make_cache(format, entries));
    EXPECT_EQ(system_libs::from_cache(cache, "libc.so.6"), "/lib/x86_64-linux-gnu/libc.so.6")
        << format;
    EXPECT_EQ(system_libs::from_cache(cache, "libz.so.1"), "/lib/x86_64-linux-gnu/libz.so.1")
        << format;
    // A name the cache lacks gives an empty path.
    EXPECT_EQ(system_libs::from_cache(cache, "libstdc++.so.6"), "") << format;
  }
  // Cut off, or counting more entries than it holds: nothing, no overread.
  const std::string whole = make_cache("new", entries);
  std::string lying = whole;
  // Byte 20 starts the entry count. On a little-endian machine this makes the count 127, though
  // only three entries follow.
  lying[20] = '\x7f';
  // 60 bytes cut the first entry in half (48-byte header plus 12). The last case is a bare magic
  // with no count.
  for (const std::string& bytes : {whole.substr(0, 60), lying, std::string("glibc-ld.so.cache1.1")})
    EXPECT_EQ(system_libs::from_cache(write("bad", bytes), "libc.so.6"), "");
}

TEST_F(SystemLibs, TheOlderOfDesktopAndCarriedIsLeftOut) {
  // A desktop whose cache names its library, one without a cache where the
  // usual folders are searched, and one without the library.
  const std::string cached = dir_ + "/cached", plain = dir_ + "/plain", empty = dir_ + "/empty";
  // This cache points to /opt/desk, which is then looked for under the root. The plain desktop has
  // no cache and is found through its usr/lib64.
  write("cached/etc/ld.so.cache",
        make_cache("new", {{kOurs, "libtest.so.1", "/opt/desk/libtest.so.1"}}));
  fs::create_directories(cached + "/opt/desk");
  fs::create_directories(plain + "/usr/lib64");
  fs::create_directories(empty);
  // The old test library's highest TEST_ version is 1.10 and the new one's is 1.10.1, so
  // carried_old matches the first and carried_new the second.
  const system_libs::Substitute carried_old{"libtest.so.1", "sys/libtest", "TEST_", {1, 10}};
  const system_libs::Substitute carried_new{"libtest.so.1", "sys/libtest", "TEST_", {1, 10, 1}};
  for (const std::string& root : {cached, plain}) {
    const std::string at = root + (root == cached ? "/opt/desk" : "/usr/lib64");
    fs::copy_file(VERSIONS_OLD, at + "/libtest.so.1");
    EXPECT_EQ(system_libs::desktop_library("libtest.so.1", root), at + "/libtest.so.1");
    // desktop_older is true when the desktop's copy is older than the carried one, here 1.10
    // against 1.10.1.
    EXPECT_TRUE(system_libs::desktop_older(carried_new, root)) << root;
    EXPECT_FALSE(system_libs::desktop_older(carried_old, root)) << root;
    fs::copy_file(VERSIONS_NEW, at + "/libtest.so.1", fs::copy_options::overwrite_existing);
    EXPECT_FALSE(system_libs::desktop_older(carried_new, root)) << root;
  }
  EXPECT_EQ(system_libs::desktop_library("libtest.so.1", empty), "");
  // With no desktop library at all, the desktop counts as older.
  EXPECT_TRUE(system_libs::desktop_older(carried_old, empty));
}

TEST_F(SystemLibs, VersionInTheFileName) {
  // libfont.so.6 -> libfont.so.6.17.4 on the desktop.
  const std::string root = dir_ + "/desk";
  write("desk/usr/lib/libfont.so.6.17.4", "not read");
  fs::create_symlink("libfont.so.6.17.4", root + "/usr/lib/libfont.so.6");
  // The version comes from the name the symlink points to: libfont.so.6.17.4 gives 6.17.4.
  EXPECT_EQ(system_libs::file_version(root + "/usr/lib/libfont.so.6", "libfont.so.6"),
            (Version{6, 17, 4}));
  struct Case {
    Version carried;
    bool older;
  } cases[] = {{{6, 18, 3}, true}, {{6, 17, 4}, false}, {{6, 9, 9}, false}};
  // With an empty prefix, the file-name version is compared. 6.18.3 is newer, and 6.9.9 is older
  // because 9 < 17.
  for (const Case& c : cases)
    EXPECT_EQ(system_libs::desktop_older({"libfont.so.6", "sys/libfont", "", c.carried}, root),
              c.older);
  // A file with no version in its name is kept.
  write("bare/usr/lib/libfont.so.6", "not read");
  EXPECT_TRUE(system_libs::file_version(dir_ + "/bare/usr/lib/libfont.so.6", "libfont.so.6").empty());
  // Unlike a missing library, a present one with no version in its name is not called older, even
  // against 6.18.3.
  EXPECT_FALSE(
      system_libs::desktop_older({"libfont.so.6", "sys/libfont", "", {6, 18, 3}}, dir_ + "/bare"));
}

TEST(Substitutes, ListLinesOfFourFieldsUnderSys) {
  // Each line holds soname, folder, symbol prefix and version, and a prefix of - becomes empty.
  // The folder must lie under sys/ with no .. step, and the soname must contain no "..". Any other
  // field count or a non-numeric version drops the line. Blank lines are skipped, and the
  // unterminated last line still counts.
  const auto list = system_libs::parse_substitutes(
      "libc.so.6 sys/libc GLIBC_ 2.36\n"
      "libfreetype.so.6 sys/libfreetype - 6.18.3\n"
      "libx.so.1 ../elsewhere - 1.0\n"      // outside sys/
      "libx.so.1 sys/../lib - 1.0\n"
      "libx.so.1 lib - 1.0\n"
      "libx.so.1 sys/libx -\n"              // too few fields
      "libx.so.1 sys/libx - 1.0 more\n"     // too many
      "libx.so.1 sys/libx - one\n"          // no version
      "../libx.so.1 sys/libx - 1.0\n"
      "\n"
      "libstdc++.so.6 sys/libstdc++ GLIBCXX_ 3.4.30");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].soname, "libc.so.6");
  EXPECT_EQ(list[0].dir, "sys/libc");
  EXPECT_EQ(list[0].prefix, "GLIBC_");
  EXPECT_EQ(list[0].version, (Version{2, 36}));
  EXPECT_EQ(list[1].prefix, "");
  EXPECT_EQ(list[1].version, (Version{6, 18, 3}));
  EXPECT_EQ(list[2].dir, "sys/libstdc++");
}

TEST(ThisMachine, FindsTheCLibraryThisProcessRuns) {
  Dl_info info{};
  // dladdr gives the path of the C library actually loaded in this process.
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(&::gnu_get_libc_version), &info), 0);
  const std::string found = system_libs::desktop_library("libc.so.6");
  struct stat a {}, b {};
  ASSERT_EQ(::stat(info.dli_fname, &a), 0);
  ASSERT_EQ(::stat(found.c_str(), &b), 0) << found;
  // The files are compared by inode, since the two paths may differ by links while naming one
  // file.
  EXPECT_EQ(a.st_ino, b.st_ino) << info.dli_fname << " vs " << found;
  // Its highest version is no later than its release and the choice keeps it.
  const Version have = system_libs::highest_version(found, "GLIBC_");
  unsigned major = 0, minor = 0;
  // The release text has the form major.minor and is read into two numbers.
  ASSERT_EQ(std::sscanf(::gnu_get_libc_version(), "%u.%u", &major, &minor), 2);
  EXPECT_GE(have.size(), 2u);
  // The highest GLIBC_ version is not older than the release, while 2.2.5 is older than it.
  EXPECT_FALSE(system_libs::older(Version{major, minor}, have));
  EXPECT_TRUE(system_libs::older(Version{2, 2, 5}, have));
  EXPECT_FALSE(system_libs::desktop_older({"libc.so.6", "sys/libc", "GLIBC_", have}));
  // Carrying exactly the desktop's version does not make the desktop older. One minor number
  // higher, for example 2.37 over 2.36, does.
  EXPECT_TRUE(system_libs::desktop_older({"libc.so.6", "sys/libc", "GLIBC_", {have[0], have[1] + 1}}));
}

}  // namespace

/*
 * Tests the reader that takes a package appended to a program file apart: the picture after the
 * picture marker, the hotspot text after the hotspot marker, an optional sound after the sound
 * marker, and a final start-mode byte. Most PackageTest cases write a fake program into a
 * QTemporaryDir, call read_package with the tmp/ folder and the name "Alpen", then check the
 * status, the files written under tmp/ and the result's fields. The plain tests cover the helpers
 * the reader relies on: exclusive writes, program and display names, finding the running program
 * or a carrier descriptor, picking the temporary folder, and searching for markers, including
 * inside a real ELF executable and past 2 GiB.
 */
#include "payload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using payload::PackageResult;
using payload::ReadStatus;
using payload::SoundKind;

namespace {

// The package layout every test builds: picture marker, picture bytes, hotspot marker, hotspot
// text, then optionally the sound marker and sound bytes, and always one last byte that becomes
// start_mode. MarkersAndNames checks these strings against the reader's own.
const std::string kPano = "{*pano*}";
const std::string kHot = "{*hotspots*}";
const std::string kSound = "{*pano_sound*}";

// Builds ten '|'-separated records, "0#1#2#info|1#1#2#info|2#1#2#|...|9#1#2#"; only the first two
// carry text, and ExtractsPartsByteForByte expects hot_count 2 from this string.
std::string ten_records() {
  std::string s;
  for (int k = 0; k < 10; ++k)
    s += (k ? "|" : "") + std::to_string(k) + "#1#2#" + (k < 2 ? "info" : "");
  return s;
}

// Every byte value, zero and the upper half included.
std::string all_bytes() {
  std::string s;
  for (int i = 0; i < 256; ++i)
    s.push_back(static_cast<char>(i));
  return s;
}

// Returns the whole file as raw bytes; a path that cannot be opened leaves the stream failed, so
// the result is an empty string rather than an error.
std::string read_file(const QString& path) {
  // encodeName gives the same local 8-bit name bytes that the reader receives, so both sides open
  // the same file.
  std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const QString& path, const std::string& data) {
  // trunc matters because read() rewrites the same program file for every table case, and a
  // shorter package must not keep the tail of a longer one.
  std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary | std::ios::trunc);
  out << data;
}

// All paths live in one QTemporaryDir; tmp() ends in '/' because it is passed as a prefix, and the
// expected output names are that prefix plus the program name and fixed suffixes.
class PackageTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString tmp() const { return dir.path() + "/tmp/"; }
  QString exe() const { return dir.path() + "/Alpen"; }
  QString pic() const { return tmp() + "Alpen_pic_pano.tmp"; }
  QString mid() const { return tmp() + "Alpen_pano-sound.mid"; }
  QString mp3() const { return tmp() + "Alpen_pano-sound.mp3"; }

  // tmp/ must exist beforehand: the failure table shows that a missing folder makes the read fail
  // with a message naming it.
  void SetUp() override { ASSERT_TRUE(QDir().mkpath(tmp())); }
  PackageResult read(const std::string& file) {
    write_file(exe(), file);
    return read_from(exe());
  }
  PackageResult read_from(const QString& path) const {
    // The own file and the extraction folder are both passed as encoded bytes; the third argument
    // is the name the output files are built from.
    return payload::read_package(payload::OwnFile::at(QFile::encodeName(path)),
                                 QFile::encodeName(tmp()), "Alpen");
  }
  bool exists(const QString& p) const { return QFileInfo::exists(p); }
};

// The stub before the first picture marker contains 0x01 and 0xFF and is skipped. The picture and
// the MIDI data each hold all 256 byte values, so any text or NUL handling on the way would alter
// them. The final "K" becomes start_mode.
TEST_F(PackageTest, ExtractsPartsByteForByte) {
  const std::string picture = "GIF89a" + all_bytes();
  const std::string midi = "MThd" + all_bytes();
  auto r = read("stub\x01\xFF" + kPano + picture + kHot + ten_records() + kSound + midi + "K");
  ASSERT_EQ(r.status, ReadStatus::Ok);
  EXPECT_EQ(read_file(pic()), picture);
  EXPECT_EQ(read_file(mid()), midi);
  // Sound data that begins with "MThd" goes to the .mid name, and no .mp3 is left next to it.
  EXPECT_FALSE(exists(mp3()));
  EXPECT_EQ(r.sound, SoundKind::Midi);
  EXPECT_EQ(r.start_mode, 'K');
  EXPECT_TRUE(r.hotspot_text_present);
  EXPECT_EQ(r.hotspots.hot_count, 2);
  // The extracted picture must have neither the read nor the write bit set for others.
  EXPECT_EQ(QFileInfo(pic()).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);
}

TEST_F(PackageTest, GoodPackagesAndTheirParts) {
  struct Case {
    const char* name;
    std::string file;
    std::string picture;
    SoundKind sound;
    std::string sound_bytes;
    bool hotspots;
    char mode;
  };
  // Edge cases: a sound shorter than four bytes ("MTh") is Other even though it starts like MIDI;
  // an empty sound still yields an empty .mp3; markers inside the stub before the picture marker
  // are ignored; a zero-byte picture is written empty; a NUL last byte is still taken as the start
  // mode.
  const std::vector<Case> cases = {
      {"no hotspots, no sound", kPano + "PIC" + kHot + "K", "PIC", SoundKind::None, "", false, 'K'},
      {"mp3 sound", kPano + "P" + kHot + kSound + std::string("ID3\x00\x80", 5) + "A", "P", SoundKind::Other,
       std::string("ID3\x00\x80", 5), false, 'A'},
      {"empty sound", kPano + "P" + kHot + kSound + "K", "P", SoundKind::Other, "", false, 'K'},
      {"short sound is never midi", kPano + "P" + kHot + kSound + "MTh" + "K", "P",
       SoundKind::Other, "MTh", false, 'K'},
      {"hotspot marker then sound marker", kPano + "P" + kHot + kSound + "MThdx" + "K", "P",
       SoundKind::Midi, "MThdx", false, 'K'},
      {"zero-byte picture", kPano + kHot + "a", "", SoundKind::None, "", false, 'a'},
      {"markers in the stub before the picture marker count not",
       kHot + kSound + kPano + "P" + kHot + "x", "P", SoundKind::None, "", false, 'x'},
      {"any last byte", kPano + "P" + kHot + ten_records() + std::string(1, '\0'), "P",
       SoundKind::None, "", true, '\0'},
  };
  // tmp/ is not cleared between these cases, so output left by the previous case is still there
  // when the next read starts.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = read(c.file);
    ASSERT_EQ(r.status, ReadStatus::Ok);
    EXPECT_EQ(read_file(pic()), c.picture);
    EXPECT_EQ(r.sound, c.sound);
    if (c.sound != SoundKind::None) {
      EXPECT_EQ(read_file(c.sound == SoundKind::Midi ? mid() : mp3()), c.sound_bytes);
    }
    // Because nothing is cleared between cases, these two checks also show that the reader removes
    // whichever sound file the earlier case left behind.
    EXPECT_EQ(exists(mid()), c.sound == SoundKind::Midi);
    EXPECT_EQ(exists(mp3()), c.sound == SoundKind::Other);
    EXPECT_EQ(r.hotspot_text_present, c.hotspots);
    EXPECT_EQ(r.start_mode, c.mode);
  }
}

TEST_F(PackageTest, FailuresEndAsTheReaderSays) {
  const std::string good_tail = "P" + kHot + ten_records() + "K";
  struct Case {
    const char* name;
    std::function<void()> prepare;  // runs before the read
    std::string file;               // empty: no file is written
    ReadStatus status;
    bool picture_written;
    bool sound_written;
    QString why;  // what a failed read says: the file or folder, and the cause
  };
  // The message for a cut or damaged file is the program's path, then ": " and a fixed text; every
  // other failure message in the table follows the same path-then-cause shape.
  const QString cut = exe() + ": abgeschnitten oder beschädigt";
  // A stub with no picture marker is NoPicture with an empty message, not Failed. When the hotspot
  // marker is missing, or comes only after the sound marker, the picture is already written but no
  // sound is. Bad hotspot text is noticed after the sound is written, so both files remain. A
  // directory at a sound name, or a missing tmp/, fails before the picture is written.
  const std::vector<Case> cases = {
      {"bare stub", {}, "just a program K", ReadStatus::NoPicture, false, false, ""},
      {"empty file", {}, std::string(), ReadStatus::Failed, false, false, cut},
      {"no hotspot marker", {}, kPano + "PIC" + kSound + "MThd" + "K", ReadStatus::Failed, true,
       false, cut},
      {"sound marker before hotspot marker", {}, kPano + "P" + kSound + "x" + kHot + "K",
       ReadStatus::Failed, true, false, cut},
      {"malformed hotspots after the sound", {}, kPano + "P" + kHot + "1#2#3" + kSound + "snd" + "K",
       ReadStatus::Failed, true, true, exe() + ": Hotspot-Angaben fehlerhaft"},
      {"stale name is a directory", [this] { QDir().mkpath(mid()); }, kPano + good_tail,
       ReadStatus::Failed, false, false, mid() + ": ist ein Ordner"},
      {"temporary directory missing", [this] { QDir(tmp()).removeRecursively(); },
       kPano + good_tail, ReadStatus::Failed, false, false, tmp() + ": nicht vorhanden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty tmp/, so the exists() checks see only this case's output;
    // prepare then changes that fresh state.
    QDir(tmp()).removeRecursively();
    QDir().mkpath(tmp());
    if (c.prepare)
      c.prepare();
    PackageResult r;
    if (c.file.empty()) {
      write_file(exe(), "");
      r = read_from(exe());
    } else {
      r = read(c.file);
    }
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(exists(pic()), c.picture_written);
    EXPECT_EQ(exists(mp3()), c.sound_written);
    // why is a byte string; it is compared as UTF-8 because the messages contain non-ASCII text.
    EXPECT_EQ(QString::fromUtf8(r.why), c.why);
  }
  // Without its own file nothing is created.
  QDir(tmp()).removeRecursively();
  QDir().mkpath(tmp());
  // A program path that does not exist fails with a message naming it, and tmp/ stays empty: stale
  // files are cleared only after the own file has been opened.
  auto r = read_from(dir.path() + "/missing");
  EXPECT_EQ(r.status, ReadStatus::Failed);
  EXPECT_EQ(QString::fromUtf8(r.why), dir.path() + "/missing: nicht lesbar");
  EXPECT_TRUE(QDir(tmp()).isEmpty());
}

TEST_F(PackageTest, StaleFilesAreReplacedAndSymlinksNeverFollowed) {
  // A read-only leftover of an earlier run, and symlinks planted under the
  // sound names pointing at a file that must stay untouched.
  write_file(pic(), "old");
  // The leftover picture is read-only, so writing into it in place would fail; the later "NEW"
  // check shows it is replaced.
  ASSERT_EQ(::chmod(QFile::encodeName(pic()).constData(), 0444), 0);
  const QString victim = dir.path() + "/victim";
  write_file(victim, "precious");
  // Links at both sound names point at victim. Opening either name for writing while following the
  // link would overwrite victim's "precious".
  ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(mp3()).constData()),
            0);
  ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(mid()).constData()),
            0);

  auto r = read(kPano + "NEW" + kHot + kSound + "MThd!" + "K");
  ASSERT_EQ(r.status, ReadStatus::Ok);
  EXPECT_EQ(read_file(pic()), "NEW");
  // The .mid name now holds a regular file, so the link itself was replaced rather than followed.
  EXPECT_FALSE(QFileInfo(mid()).isSymLink());
  EXPECT_EQ(read_file(mid()), "MThd!");
  EXPECT_FALSE(exists(mp3()));
  EXPECT_FALSE(QFileInfo(mp3()).isSymLink());
  EXPECT_EQ(read_file(victim), "precious");

  // A bare stub still clears the stale files before it reports.
  write_file(mp3(), "stale");
  // The stale .mp3 was planted just before this read, so the NoPicture result must still have
  // removed all three output names.
  EXPECT_EQ(read("nothing here").status, ReadStatus::NoPicture);
  EXPECT_FALSE(exists(pic()));
  EXPECT_FALSE(exists(mid()));
  EXPECT_FALSE(exists(mp3()));
}

// write_exclusive creates a file only under a new name: the second call fails and leaves "one" in
// place. remove_stale also succeeds when the name is already gone.
TEST(Payload, WriteExclusiveRefusesAnExistingName) {
  QTemporaryDir dir;
  const QByteArray p = QFile::encodeName(dir.path() + "/f");
  EXPECT_TRUE(payload::write_exclusive(p, "one"));
  EXPECT_FALSE(payload::write_exclusive(p, "two"));
  EXPECT_EQ(read_file(QFile::decodeName(p)), "one");
  EXPECT_TRUE(payload::remove_stale(p));
  EXPECT_TRUE(payload::remove_stale(p));  // nothing there is fine
}

TEST(Payload, MarkersAndNames) {
  EXPECT_EQ(payload::marker_pano(), kPano);
  EXPECT_EQ(payload::marker_hotspots(), kHot);
  EXPECT_EQ(payload::marker_sound(), kSound);
}


// The program's name is the file's name as bytes, less a trailing ".exe";
// it is shown decoded as package texts are.
TEST(Payload, ProgramNameKeepsTheFileNamesBytes) {
  // Only a final ".exe" is dropped, in either letter case, and only once ("Tal.exe.exe" becomes
  // "Tal.exe"); a name that is only ".exe" is kept whole. display_name decodes valid UTF-8 as
  // UTF-8, and bytes that are not valid UTF-8 are decoded one byte per character, as the 0xFC and
  // 0x80 rows show.
  const struct Case {
    QByteArray path, name;
    QString shown;
  } cases[] = {
      {"/opt/pano/Alpen.exe", "Alpen", "Alpen"},
      {"/opt/pano/ALPEN.EXE", "ALPEN", "ALPEN"},
      {"/opt/pano/Alpen", "Alpen", "Alpen"},
      {"/opt/pano/.Alpen", ".Alpen", ".Alpen"},
      {"/opt/pano dir/Rundblick 1.5", "Rundblick 1.5", "Rundblick 1.5"},
      {"/opt/Berg und Tal.bin", "Berg und Tal.bin", "Berg und Tal.bin"},
      {"/opt/Tal.exe.exe", "Tal.exe", "Tal.exe"},
      {"/opt/.exe", ".exe", ".exe"},
      {"/opt/Gipfel\xFC", "Gipfel\xFC", QStringLiteral("Gipfel\u00FC")},
      {"/opt/Gipfel\xC3\xBC", "Gipfel\xC3\xBC", QStringLiteral("Gipfel\u00FC")},
      {"/opt/\x80 Euro", "\x80 Euro", QStringLiteral("\u20AC Euro")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(payload::program_name(c.path), c.name);
    EXPECT_EQ(payload::display_name(payload::program_name(c.path)), c.shown);
  }
}

// The running program is read through /proc/self/exe itself; its name
// comes from where that link points.
TEST(Payload, OwnFileIsTheRunningProgram) {
  // own_file reads through the /proc link but reports the link's target as path, which gives the
  // test binary's own name; the inode check shows both names reach the same file.
  const payload::OwnFile own = payload::own_file();
  EXPECT_EQ(own.open_path, "/proc/self/exe");
  EXPECT_EQ(payload::program_name(own.path), "unit_payload");
  struct stat a {}, b {};
  ASSERT_EQ(::stat(own.open_path.constData(), &a), 0);
  ASSERT_EQ(::stat(own.path.constData(), &b), 0);
  EXPECT_EQ(a.st_ino, b.st_ino);
}

// A name that is not UTF-8 is opened, and names its files, by its bytes.
TEST_F(PackageTest, NameBytesThatAreNotTextNameTheFiles) {
  // The trailing 0xFC byte is appended raw after the encoded folder, so it reaches the file system
  // as that byte and is not valid UTF-8.
  const QByteArray exe = QFile::encodeName(dir.path()) + "/Gipfel\xFC";
  const std::string file = kPano + "PIC" + kHot + kSound + "MThd" + "K";
  {
    std::ofstream out(exe.toStdString(), std::ios::binary);
    out << file;
  }
  const QByteArray tmp_dir = QFile::encodeName(tmp());
  // program_name keeps the raw byte, so the output names below must carry it unchanged.
  auto r = payload::read_package(payload::OwnFile::at(exe), tmp_dir, payload::program_name(exe));
  ASSERT_EQ(r.status, ReadStatus::Ok);
  std::ifstream pic((tmp_dir + "Gipfel\xFC_pic_pano.tmp").toStdString(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(pic), {}), "PIC");
  struct stat st {};
  EXPECT_EQ(::stat((tmp_dir + "Gipfel\xFC_pano-sound.mid").constData(), &st), 0);
  // Without a temporary directory nothing is read or written.
  EXPECT_EQ(payload::read_package(payload::OwnFile::at(exe), {}, "Gipfel").status,
            ReadStatus::Failed);
}

// TMPDIR when set; otherwise a directory only the user can reach:
// XDG_RUNTIME_DIR, or <root>/tormelin-<uid> made for it; nothing when that
// is a link or someone else's.
// A viewer started by the portable launcher reads the launcher's file, named
// by a descriptor; anything else in the variable leaves the own file.
TEST(Payload, CarrierDescriptorNamesTheFile) {
  QTemporaryDir dir;
  // The path is canonical because the name the kernel reports for /proc/self/fd/N is the resolved
  // one; a symlinked temporary folder would otherwise differ from own.path.
  const QByteArray folder_path = QFile::encodeName(QFileInfo(dir.path()).canonicalFilePath());
  const QByteArray carrier = folder_path + "/Alpen";
  {
    std::ofstream out(carrier.toStdString(), std::ios::binary);
    out << "show";
  }
  // Three kinds of descriptor: a regular file, a directory and a pipe. Only the regular file may
  // be accepted as the carrier.
  const int file = ::open(carrier.constData(), O_RDONLY);
  const int folder = ::open(folder_path.constData(), O_RDONLY | O_DIRECTORY);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ASSERT_GE(file, 0);
  ASSERT_GE(folder, 0);

  // The variable holds a descriptor number. carrier_fd parses it, and own_file then reads through
  // /proc/self/fd/N while reporting the file's name as path.
  qputenv("TORMELIN_CARRIER_FD", QByteArray::number(file));
  EXPECT_EQ(payload::carrier_fd(), file);
  payload::OwnFile own = payload::own_file();
  EXPECT_EQ(own.open_path, "/proc/self/fd/" + QByteArray::number(file));
  EXPECT_EQ(own.path, carrier);
  EXPECT_EQ(payload::program_name(own.path), "Alpen");
  // Removed after it was opened: the name it was opened by.
  ASSERT_EQ(::unlink(carrier.constData()), 0);
  EXPECT_EQ(payload::own_file().path, carrier);

  // Rejected values: empty, not a number, trailing junk, negative, a leading space, too large to
  // fit, a directory, a pipe's read end, and a number with no open descriptor. Each must fall back
  // to /proc/self/exe.
  for (const QByteArray& bad :
       {QByteArray(""), QByteArray("x"), QByteArray::number(file) + "x", QByteArray("-1"),
        QByteArray(" 3"), QByteArray("99999999999999999999"), QByteArray::number(folder),
        QByteArray::number(pipe_fds[0]), QByteArray("1000000")}) {
    SCOPED_TRACE(bad.toStdString());
    qputenv("TORMELIN_CARRIER_FD", bad);
    EXPECT_EQ(payload::carrier_fd(), -1);
    own = payload::own_file();
    EXPECT_EQ(own.open_path, "/proc/self/exe");
    EXPECT_EQ(payload::program_name(own.path), "unit_payload");
  }
  // Unset so that later tests see the program's own file again.
  qunsetenv("TORMELIN_CARRIER_FD");
  for (int fd : {file, folder, pipe_fds[0], pipe_fds[1]})
    ::close(fd);
}

TEST(Payload, TempDirIsTheUsersOwn) {
  QTemporaryDir dir;
  const QByteArray base = QFile::encodeName(dir.path());
  const QByteArray root = base + "/shared", runtime = base + "/run";
  // The folder made for the user under root: "tormelin-" plus the effective uid.
  const QByteArray own = root + "/tormelin-" + QByteArray::number(::geteuid());
  const QByteArray old_tmpdir = qgetenv("TMPDIR"), old_runtime = qgetenv("XDG_RUNTIME_DIR");
  ASSERT_EQ(::mkdir(root.constData(), 0777), 0);
  ASSERT_EQ(::chmod(root.constData(), 01777), 0);  // as /tmp: everyone's, sticky
  ASSERT_EQ(::mkdir(runtime.constData(), 0700), 0);
  // lstat so that a link reports its own mode rather than its target's; -1 when the name is
  // absent.
  auto mode = [](const QByteArray& p) {
    struct stat st {};
    return ::lstat(p.constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  };
  // Only root can chown the folder to another uid (65534 here). Otherwise that case's folder stays
  // the user's own and is expected to be accepted.
  const bool root_user = ::geteuid() == 0;
  // The cases share state and run in order. "made 0700" creates own; the next case opens it to
  // 0777 and expects it closed to 0700 again; then it is replaced by a link, a file, and a
  // directory owned by someone else. An absolute TMPDIR wins and always comes back with exactly
  // one trailing '/'.
  const struct Case {
    const char* what;
    QByteArray tmpdir, runtime;
    std::function<void()> prepare;
    QByteArray expected;
  } cases[] = {
      {"TMPDIR wins", base + "/t", runtime, {}, base + "/t/"},
      {"TMPDIR with its slash", base + "/t/", {}, {}, base + "/t/"},
      {"a relative TMPDIR is passed over", "t", runtime, {}, runtime + "/"},
      {"the runtime directory", {}, runtime, {}, runtime + "/"},
      {"a runtime directory others can read is passed over", {}, runtime,
       [&] { ::chmod(runtime.constData(), 0750); }, own + "/"},
      {"a relative runtime directory is passed over", {}, "run", {}, own + "/"},
      {"no runtime directory: made 0700", {}, {}, {}, own + "/"},
      {"one of our own that lets others in is closed first", {}, {},
       [&] { ::chmod(own.constData(), 0777); }, own + "/"},
      {"a link is refused", {}, {},
       [&] { ::rmdir(own.constData()); ::symlink(runtime.constData(), own.constData()); }, {}},
      {"a file is refused", {}, {},
       [&] { ::unlink(own.constData()); ::close(::open(own.constData(), O_CREAT | O_WRONLY, 0600)); },
       {}},
      {"someone else's directory is refused", {}, {},
       [&] {
         ::unlink(own.constData());
         ::mkdir(own.constData(), 0700);
         if (root_user) {
           ASSERT_EQ(::chown(own.constData(), 65534, 65534), 0);
         }
       },
       root_user ? QByteArray() : own + "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.prepare)
      c.prepare();
    // A null QByteArray unsets the variable and any other value sets it, so {} in the table means
    // the variable is absent.
    for (const auto& [name, value] : {std::pair{"TMPDIR", c.tmpdir}, {"XDG_RUNTIME_DIR", c.runtime}}) {
      if (value.isNull())
        qunsetenv(name);
      else
        qputenv(name, value);
    }
    QByteArray why;
    EXPECT_EQ(payload::TempDir(root, &why), c.expected);
    // A refusal names the folder and why.
    EXPECT_EQ(c.expected.isEmpty(), why.startsWith(own + ": "));
    // Whenever own is picked it must end up at 0700, whether it was just created or reopened to
    // others before.
    if (c.expected == own + "/") {
      EXPECT_EQ(mode(own), 0700);
    }
  }
  qputenv("TMPDIR", old_tmpdir);
  qputenv("XDG_RUNTIME_DIR", old_runtime);
}

TEST(Payload, FindMarkersFirstOccurrences) {
  // Offsets: picture marker at 2; the first hotspot marker at 2+8+1 = 11. The sound marker is at
  // 11+12+1+12 = 36, past a second hotspot marker, and the later sound marker is ignored.
  const std::string c = "ab" + kPano + "x" + kHot + "y" + kHot + kSound + "z" + kSound;
  const payload::Extents e = payload::find_markers(c);
  EXPECT_EQ(e.pano, 2u);
  EXPECT_EQ(e.hotspots, 2u + 8 + 1);
  EXPECT_EQ(e.sound, 2u + 8 + 1 + 12 + 1 + 12);
  EXPECT_EQ(payload::find_markers("nothing").pano, payload::Extents::npos);
  // The picture marker's own bytes are not searched for the others.
  EXPECT_EQ(payload::find_markers(kPano).hotspots, payload::Extents::npos);
}

// A show is a program with its package appended. This test program holds
// the picture's marker in its own data; the show's marker is the appended
// one, also where it begins in the program's last bytes. Content that is no
// program is searched from its start (the cases above).
TEST(Payload, FindMarkersSearchesAShowAfterItsProgram) {
  // This test binary holds the picture marker among its own bytes, so a search from offset 0 would
  // find that copy; the expected offset shows the search starts where the ELF image ends.
  std::ifstream in("/proc/self/exe", std::ios::binary);
  const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_NE(program.find(kPano), std::string::npos);
  EXPECT_EQ(payload::find_markers(program + "ab" + kPano + "P" + kHot + "t").pano,
            program.size() + 2);
  // The file ends with the section table, whose last field (the last
  // section's entry size) takes the marker's first half.
  Elf64_Ehdr eh{};
  std::memcpy(&eh, program.data(), sizeof eh);
  // The section header table ends the file, so e_shoff + e_shnum * sizeof(Elf64_Shdr) is the
  // program's end, where the appended show begins.
  ASSERT_EQ(eh.e_shoff + std::uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr), program.size());
  std::string across = program;
  // The last four bytes of the image become the marker's first half, so the marker straddles the
  // computed end; it must still be found, at size - 4.
  across.replace(across.size() - 4, 4, kPano.substr(0, 4));
  EXPECT_EQ(payload::find_markers(across + kPano.substr(4) + "P" + kHot + "t").pano,
            program.size() - 4);
}

// Offsets beyond 2 GiB: a sparse file whose package starts after 2^31 bytes.
TEST_F(PackageTest, PackageBeyondTwoGigabytes) {
  // 2^31 + 4096 = 2147487744 bytes, beyond a signed 32-bit offset. pwrite at that offset leaves a
  // hole, so the file stays sparse and cheap to create.
  const off_t start = (off_t{1} << 31) + 4096;
  {
    int fd = ::open(QFile::encodeName(exe()).constData(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    const std::string tail = kPano + "BIG" + kHot + kSound + "snd" + "K";
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), start), static_cast<ssize_t>(tail.size()));
    ::close(fd);
  }
  auto r = read_from(exe());
  ASSERT_EQ(r.status, ReadStatus::Ok);
  EXPECT_EQ(read_file(pic()), "BIG");
  EXPECT_EQ(read_file(mp3()), "snd");
}

// The programs must not carry the markers themselves, or they would find
// their own bytes instead of the package.
TEST(Payload, BuiltProgramsDoNotContainTheMarkers) {
  for (const char* path : {TORMELIN_PROGRAMS}) {
    SCOPED_TRACE(path);
    const std::string bytes = read_file(QString::fromLocal8Bit(path));
    // The size floor makes sure a real program was read; read_file returns an empty string for an
    // unreadable path, which would pass the marker checks trivially.
    ASSERT_GT(bytes.size(), 10000u);
    for (const std::string& m : {kPano, kHot, kSound})
      EXPECT_EQ(bytes.find(m), std::string::npos) << m;
  }
}

}  // namespace

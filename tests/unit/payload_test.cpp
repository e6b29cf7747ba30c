#include "payload.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

using payload::PackageResult;
using payload::ReadStatus;
using payload::SoundKind;

namespace {

const std::string kPano = "{*pano*}";
const std::string kHot = "{*hotspots*}";
const std::string kSound = "{*pano_sound*}";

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

std::string read_file(const QString& path) {
  std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const QString& path, const std::string& data) {
  std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary | std::ios::trunc);
  out << data;
}

class PackageTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString tmp() const { return dir.path() + "/tmp/"; }
  QString exe() const { return dir.path() + "/Alpen"; }
  QString pic() const { return tmp() + "Alpen_pic_pano.tmp"; }
  QString mid() const { return tmp() + "Alpen_pano-sound.mid"; }
  QString mp3() const { return tmp() + "Alpen_pano-sound.mp3"; }

  void SetUp() override { ASSERT_TRUE(QDir().mkpath(tmp())); }
  PackageResult read(const std::string& file) {
    write_file(exe(), file);
    return payload::read_package(exe(), tmp(), "Alpen");
  }
  bool exists(const QString& p) const { return QFileInfo::exists(p); }
};

TEST_F(PackageTest, ExtractsPartsByteForByte) {
  const std::string picture = "GIF89a" + all_bytes();
  const std::string midi = "MThd" + all_bytes();
  auto r = read("stub\x01\xFF" + kPano + picture + kHot + ten_records() + kSound + midi + "K");
  ASSERT_EQ(r.status, ReadStatus::Ok);
  EXPECT_EQ(read_file(pic()), picture);
  EXPECT_EQ(read_file(mid()), midi);
  EXPECT_FALSE(exists(mp3()));
  EXPECT_EQ(r.sound, SoundKind::Midi);
  EXPECT_EQ(r.start_mode, 'K');
  EXPECT_TRUE(r.hotspot_text_present);
  EXPECT_EQ(r.hotspots.hot_count, 2);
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = read(c.file);
    ASSERT_EQ(r.status, ReadStatus::Ok);
    EXPECT_EQ(read_file(pic()), c.picture);
    EXPECT_EQ(r.sound, c.sound);
    if (c.sound != SoundKind::None) {
      EXPECT_EQ(read_file(c.sound == SoundKind::Midi ? mid() : mp3()), c.sound_bytes);
    }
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
  };
  const std::vector<Case> cases = {
      {"bare stub", {}, "just a program K", ReadStatus::NoPicture, false, false},
      {"empty file", {}, std::string(), ReadStatus::Failed, false, false},
      {"no hotspot marker", {}, kPano + "PIC" + kSound + "MThd" + "K", ReadStatus::Failed, true,
       false},
      {"sound marker before hotspot marker", {}, kPano + "P" + kSound + "x" + kHot + "K",
       ReadStatus::Failed, true, false},
      {"malformed hotspots after the sound", {}, kPano + "P" + kHot + "1#2#3" + kSound + "snd" + "K",
       ReadStatus::Failed, true, true},
      {"stale name is a directory", [this] { QDir().mkpath(mid()); }, kPano + good_tail,
       ReadStatus::Failed, false, false},
      {"temporary directory missing", [this] { QDir(tmp()).removeRecursively(); },
       kPano + good_tail, ReadStatus::Failed, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(tmp()).removeRecursively();
    QDir().mkpath(tmp());
    if (c.prepare)
      c.prepare();
    PackageResult r;
    if (c.file.empty()) {
      write_file(exe(), "");
      r = payload::read_package(exe(), tmp(), "Alpen");
    } else {
      r = read(c.file);
    }
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(exists(pic()), c.picture_written);
    EXPECT_EQ(exists(mp3()), c.sound_written);
  }
  // Without its own file nothing is created.
  QDir(tmp()).removeRecursively();
  QDir().mkpath(tmp());
  auto r = payload::read_package(dir.path() + "/missing", tmp(), "missing");
  EXPECT_EQ(r.status, ReadStatus::Failed);
  EXPECT_TRUE(QDir(tmp()).isEmpty());
}

TEST_F(PackageTest, StaleFilesAreReplacedAndSymlinksNeverFollowed) {
  // A read-only leftover of an earlier run, and symlinks planted under the
  // sound names pointing at a file that must stay untouched.
  write_file(pic(), "old");
  ASSERT_EQ(::chmod(QFile::encodeName(pic()).constData(), 0444), 0);
  const QString victim = dir.path() + "/victim";
  write_file(victim, "precious");
  ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(mp3()).constData()),
            0);
  ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(mid()).constData()),
            0);

  auto r = read(kPano + "NEW" + kHot + kSound + "MThd!" + "K");
  ASSERT_EQ(r.status, ReadStatus::Ok);
  EXPECT_EQ(read_file(pic()), "NEW");
  EXPECT_FALSE(QFileInfo(mid()).isSymLink());
  EXPECT_EQ(read_file(mid()), "MThd!");
  EXPECT_FALSE(exists(mp3()));
  EXPECT_FALSE(QFileInfo(mp3()).isSymLink());
  EXPECT_EQ(read_file(victim), "precious");

  // A bare stub still clears the stale files before it reports.
  write_file(mp3(), "stale");
  EXPECT_EQ(read("nothing here").status, ReadStatus::NoPicture);
  EXPECT_FALSE(exists(pic()));
  EXPECT_FALSE(exists(mid()));
  EXPECT_FALSE(exists(mp3()));
}

TEST(Payload, WriteExclusiveRefusesAnExistingName) {
  QTemporaryDir dir;
  const QString p = dir.path() + "/f";
  EXPECT_TRUE(payload::write_exclusive(p, "one"));
  EXPECT_FALSE(payload::write_exclusive(p, "two"));
  EXPECT_EQ(read_file(p), "one");
  EXPECT_TRUE(payload::remove_stale(p));
  EXPECT_TRUE(payload::remove_stale(p));  // nothing there is fine
}

TEST(Payload, MarkersAndNames) {
  EXPECT_EQ(payload::marker_pano(), kPano);
  EXPECT_EQ(payload::marker_hotspots(), kHot);
  EXPECT_EQ(payload::marker_sound(), kSound);
  EXPECT_EQ(payload::program_name("/opt/pano/Alpen.exe"), "Alpen");
  EXPECT_EQ(payload::program_name("/opt/pano/Alpen"), "Alpen");
  EXPECT_EQ(payload::program_name("/opt/pano dir/Berg und Tal.bin"), "Berg und Tal");
  EXPECT_TRUE(payload::TempDir().endsWith('/'));
  EXPECT_EQ(QFileInfo(payload::own_executable()).fileName(), "unit_payload");
}

TEST(Payload, TempDirFollowsTmpdir) {
  QTemporaryDir dir;
  const QByteArray old = qgetenv("TMPDIR");
  qputenv("TMPDIR", dir.path().toLocal8Bit());
  EXPECT_EQ(payload::TempDir(), dir.path() + "/");
  qputenv("TMPDIR", old);
}

TEST(Payload, FindMarkersFirstOccurrences) {
  const std::string c = "ab" + kPano + "x" + kHot + "y" + kHot + kSound + "z" + kSound;
  const payload::Extents e = payload::find_markers(c);
  EXPECT_EQ(e.pano, 2u);
  EXPECT_EQ(e.hotspots, 2u + 8 + 1);
  EXPECT_EQ(e.sound, 2u + 8 + 1 + 12 + 1 + 12);
  EXPECT_EQ(payload::find_markers("nothing").pano, payload::Extents::npos);
  // The picture marker's own bytes are not searched for the others.
  EXPECT_EQ(payload::find_markers(kPano).hotspots, payload::Extents::npos);
}

// Offsets beyond 2 GiB: a sparse file whose package starts after 2^31 bytes.
TEST_F(PackageTest, PackageBeyondTwoGigabytes) {
  const off_t start = (off_t{1} << 31) + 4096;
  {
    int fd = ::open(QFile::encodeName(exe()).constData(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    const std::string tail = kPano + "BIG" + kHot + kSound + "snd" + "K";
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), start), static_cast<ssize_t>(tail.size()));
    ::close(fd);
  }
  auto r = payload::read_package(exe(), tmp(), "Alpen");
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
    ASSERT_GT(bytes.size(), 10000u);
    for (const std::string& m : {kPano, kHot, kSound})
      EXPECT_EQ(bytes.find(m), std::string::npos) << m;
  }
}

}  // namespace

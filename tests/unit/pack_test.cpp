/*
 * Tests a packer that builds a file from a viewer stub followed by a picture marker and picture, a
 * hotspot marker and ten hotspot records, an optional sound marker and sound, and a final
 * start-mode byte. Most tests call pack::run with string streams inside a temporary directory
 * filled by the PackTest fixture, then read the output back with the viewers' payload reader.
 * Refusal tables check that each bad input exits 2 with a one-line complaint and leaves the
 * directory unchanged, compared through packtest::snapshot. Listing tests hand
 * pack::describe_package built and truncated bytes. Other tests start the built executable or
 * copies of it through QProcess, which is why main creates a QCoreApplication first.
 */
#include "pack_build.h"
#include "pack_cli.h"
#include "pack_fixtures.h"
#include "pack_list.h"
#include "payload.h"
#include "picture_fixtures.h"
#include "stub_version.h"
#include "tormelin_version.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
// Declared here because SetUp uses it before its definition further down.
std::string twelve_bits(std::string jpeg);
using packtest::read_file;
using packtest::write_file;

// status stays -1 when a process did not finish or did not exit normally.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs in a fresh directory holding every input the tests name, so that the
// argument tables can use plain file names.
class PackTest : public ::testing::Test {
 protected:
  // Saves the working directory, moves into the temporary directory and writes every fixture
  // there. TearDown moves back before dir_ is destroyed.
  void SetUp() override {
    old_cwd_ = fs::current_path();
    // Stops the test before changing into a directory that was not created.
    ASSERT_TRUE(dir_.isValid());
    fs::current_path(dir_.path().toStdString());
    const std::string pano = payload::marker_pano();
    const std::string hot = payload::marker_hotspots();
    const std::string sound = payload::marker_sound();
    // Kept as members so tests can compare the parts read back with them.
    png_ = packtest::picture_bytes("png");
    jpeg_ = packtest::picture_bytes("jpeg");
    const std::string big_jpeg = packtest::picture_bytes("jpeg", 400, 300);
    // The marker variants put a marker right after valid picture, stub, sound or hotspot bytes.
    // The refusals expect each one to be found there.
    const std::map<std::string, std::string> files = {
        {"stub", packtest::fake_stub()},
        {"stub_pano", packtest::fake_stub() + pano + "old package"},
        {"stub_sound", packtest::fake_stub() + sound},
        {"empty", ""},
        {"pic.png", png_},
        {"pic.jpg", jpeg_},
        // Bytes after the image end: still a readable picture.
        {"pic_pano.png", png_ + pano},
        {"pic_hot.png", png_ + hot},
        {"pic_sound.png", png_ + sound},
        {"not_pic.png", "just some text, not a picture"},
        // The header still tells format and size; the pixel data is cut.
        {"pic_cut.png", png_.substr(0, png_.size() * 2 / 3)},
        // A JPEG cut inside its picture data (a broken download), and one
        // that lacks only its end marker, which leaves nothing out.
        {"pic_cut.jpg", big_jpeg.substr(0, big_jpeg.size() * 3 / 4)},
        {"no_end.jpg", big_jpeg.substr(0, big_jpeg.size() - 2)},
        {"spots.txt", kSpots},
        {"spots_lf.txt", std::string(kSpots) + "\n"},
        {"spots_crlf.txt", std::string(kSpots) + "\r\n"},
        {"spots_two_lf.txt", std::string(kSpots) + "\n\n"},
        {"spots9.txt", "1#1#1#a|2#2#2#|3#3#3#|4#4#4#|5#5#5#|6#6#6#|7#7#7#|8#8#8#|9#9#9#"},
        {"spots_nan.txt", "1#1#1#a|2#2#2#|3#3#3#|4#x#4#|5#5#5#|6#6#6#|7#7#7#|8#8#8#|9#9#9#|10#0#0#"},
        {"spots_marker.txt", "1#1#1#a" + pano + "|2#2#2#|3#3#3#|4#4#4#|5#5#5#|6#6#6#|7#7#7#|"
                             "8#8#8#|9#9#9#|10#0#0#"},
        {"turned.jpg", picturetest::with_exif(picturetest::jpeg_of(picturetest::blocks()), 6, false)},
        {"cmyk.jpg", picturetest::print_jpeg(picturetest::blocks(), picturetest::Print::Ycck)},
        {"top_down.bmp", picturetest::top_down_bmp(picturetest::blocks())},
        {"twelve_bits.jpg", twelve_bits(jpeg_)},
        {"tone.wav", packtest::pcm_wav()},
        {"tune.ogg", std::string("OggS\0\2\0\0\0\0\0\0\0\0", 14) + packtest::all_byte_values()},
        {"tune.rmi", packtest::riff_midi(packtest::midi_bytes())},
        {"cut.mp3", packtest::mp3_bytes().substr(0, 1500)},
        {"bad.mid", "MThd\0\0\0\6" + packtest::all_byte_values()},
        {"tune.mid", packtest::midi_bytes()},
        {"tune.mp3", packtest::mp3_bytes()},
        {"tune_pano.mid", packtest::midi_bytes() + pano},
        {"tune_hot.mp3", packtest::mp3_bytes() + hot + packtest::all_byte_values()},
        {"old", "an older file"},
    };
    for (const auto& [name, bytes] : files)
      write_file(name, bytes);
    // sub serves as a directory input and output. stub_link and pic_hard.png let refusals test
    // that the output is recognised as the stub or picture through a symlink and a hard link.
    fs::create_directory("sub");
    fs::create_symlink("stub", "stub_link");
    fs::create_hard_link("pic.png", "pic_hard.png");
  }
  void TearDown() override { fs::current_path(old_cwd_); }

  // Runs the packer in-process, capturing its exit status and both streams.
  static RunResult run(const Args& args) {
    std::ostringstream out, err;
    RunResult r;
    r.status = pack::run(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  }

  // Reads `file` back with the viewer's reader into a directory of its own.
  payload::PackageResult read_back(const std::string& file) {
    // Writes the parts into readback_ under the base name pkg, so each part is a file named pkg
    // plus a suffix, which read_back_file opens.
    payload::PackageResult r = payload::read_package(
        payload::OwnFile::at(QByteArray::fromStdString(file)),
        QFile::encodeName(readback_.path() + "/"), "pkg");
    return r;
  }
  std::string read_back_file(const char* suffix) const {
    return read_file((readback_.path() + "/pkg" + suffix).toStdString());
  }

  // Ten records numbered 0 to 9, three with text. The second has a comma in its left value, which
  // the listing test shows coming back as 30.5.
  static constexpr const char* kSpots =
      "0#10#20#Gipfel|1#30,5#40#|2#50#60#See, blau|3#1#2#Dorf|4#0#0#|5#0#0#|6#0#0#|7#0#0#|"
      "8#0#0#|9#0#0#";

  // Holds the fixture files and is the working directory during each test.
  QTemporaryDir dir_;
  // A separate directory for parts the reader writes out, so they never show in snapshots of the
  // working directory.
  QTemporaryDir readback_;
  fs::path old_cwd_;
  std::string png_;
  std::string jpeg_;
};

// A JPEG claiming 12 bits a sample, which the viewers' decoder does not read.
std::string twelve_bits(std::string jpeg) {
  // Finds the first baseline start-of-frame marker. Four bytes on, past the marker and its
  // two-byte length, lies the sample precision, which is set to 12.
  const size_t sof = jpeg.find("\xFF\xC0");
  if (sof != std::string::npos)
    jpeg[sof + 4] = 12;
  return jpeg;
}

// A precondition showing each round-tripped input is binary, so equality after reading back proves
// a byte-exact copy.
bool has_zero_and_high_bytes(std::string_view s) {
  return s.find('\0') != std::string_view::npos &&
         std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// --- packing and reading back ------------------------------------------------

struct RoundTrip {
  const char* name;
  Args args;                // besides --stub stub -o out
  const char* picture;
  const char* sound;        // nullptr: none
  // The start-mode byte expected back; K where no --start is given.
  char mode;
  int hot_count;            // -1: no hotspot text
};

TEST_F(PackTest, RoundTripThroughTheViewersReader) {
  // hot_count counts only records with text. spots.txt gives 3, the two entries give 2, and -1
  // means no hotspot text is stored at all, as with an empty hotspot file.
  const std::vector<RoundTrip> cases = {
      {"png, MIDI, entries, A",
       {"--picture", "pic.png", "--sound", "tune.mid", "--start", "A", "--hotspot", "10,20,Gipfel",
        "--hotspot", "5.5,6,Tal, unten"},
       "pic.png", "tune.mid", 'A', 2},
      {"jpeg, MP3, hotspot file, K",
       {"--picture", "pic.jpg", "--sound", "tune.mp3", "--hotspots", "spots.txt", "--start", "K"},
       "pic.jpg", "tune.mp3", 'K', 3},
      // One final line break, as editors write it, is not a phantom hotspot;
      // a second one is the last record's text.
      {"hotspot file ending in LF", {"--picture", "pic.png", "--hotspots", "spots_lf.txt"}, "pic.png",
       nullptr, 'K', 3},
      {"hotspot file ending in CR LF", {"--picture", "pic.png", "--hotspots", "spots_crlf.txt"},
       "pic.png", nullptr, 'K', 3},
      {"hotspot file ending in two LF", {"--picture", "pic.png", "--hotspots", "spots_two_lf.txt"},
       "pic.png", nullptr, 'K', 4},
      {"png alone, default mode", {"--picture", "pic.png"}, "pic.png", nullptr, 'K', -1},
      {"empty hotspot file", {"--picture", "pic.png", "--hotspots", "empty"}, "pic.png", nullptr, 'K', -1},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove("out");
    // Every case shares the stub and output name; c.args adds the rest.
    Args args = {"--stub", "stub", "-o", "out"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run_result = run(args);
    ASSERT_EQ(run_result.status, 0) << run_result.err;
    EXPECT_EQ(run_result.err, "");
    // The report must start with wrote 'out': and be the only line of output.
    EXPECT_EQ(run_result.out.rfind("wrote 'out': ", 0), 0u) << run_result.out;
    EXPECT_EQ(std::count(run_result.out.begin(), run_result.out.end(), '\n'), 1);

    const std::string out = read_file("out");
    // The package begins with the stub's bytes unchanged.
    EXPECT_EQ(out.substr(0, packtest::fake_stub().size()), packtest::fake_stub());
    struct stat st {};
    ASSERT_EQ(::stat("out", &st), 0);
    // The output gets mode 0755 exactly, with no special bits.
    EXPECT_EQ(st.st_mode & 07777, 0755u);

    const payload::PackageResult r = read_back("out");
    ASSERT_EQ(r.status, payload::ReadStatus::Ok);
    EXPECT_EQ(r.start_mode, c.mode);
    // Guards the input itself, so the comparison below tests a binary copy.
    ASSERT_TRUE(has_zero_and_high_bytes(read_file(c.picture)));
    EXPECT_EQ(read_back_file(payload::kPictureSuffix), read_file(c.picture));
    EXPECT_EQ(r.hotspot_text_present, c.hot_count >= 0);
    if (c.hot_count >= 0) {
      EXPECT_EQ(r.hotspots.hot_count, c.hot_count);
    }
    // Only the .mid sound is expected back as MIDI; the MP3 case must come back as Other.
    const bool midi = c.sound && std::string_view(c.sound).ends_with(".mid");
    EXPECT_EQ(r.sound, !c.sound ? payload::SoundKind::None
                       : midi   ? payload::SoundKind::Midi
                                : payload::SoundKind::Other);
    if (c.sound) {
      ASSERT_TRUE(has_zero_and_high_bytes(read_file(c.sound)));
      EXPECT_EQ(read_back_file(midi ? payload::kMidiSuffix : payload::kOtherSoundSuffix),
                read_file(c.sound));
    }
    // The package ends in exactly one start-mode byte.
    EXPECT_EQ(out.back(), c.mode);
  }
}

// Sizes as the viewers see the pictures: turned by their orientation, top-down
// BMPs and print-colour JPEGs as they are.
TEST_F(PackTest, PicturesAreMeasuredAsTheViewersShowThem) {
  struct Case {
    const char* picture;
    const char* summary;
    const char* listed;
  };
  // The turned JPEG swaps to 32x48 through its orientation tag, while the print-colour JPEG and
  // top-down BMP keep 48x32. The JPEG lacking only its end marker still measures 400x300.
  const Case cases[] = {
      {"turned.jpg", "jpeg picture 32x48 ", "JPEG 32x48\n"},
      {"cmyk.jpg", "jpeg picture 48x32 ", "JPEG 48x32\n"},
      {"top_down.bmp", "bmp picture 48x32 ", "BMP 48x32\n"},
      {"no_end.jpg", "jpeg picture 400x300 ", "JPEG 400x300\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    fs::remove("out");
    const RunResult r = run({"--stub", "stub", "--picture", c.picture, "-o", "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The packer's summary and the listing must both give the size the viewers would show.
    EXPECT_NE(r.out.find(c.summary), std::string::npos) << r.out;
    const RunResult l = run({"--list", "out"});
    EXPECT_NE(l.out.find(c.listed), std::string::npos) << l.out;
  }
}

TEST_F(PackTest, HotspotEntriesKeepTheirTextAndPositions) {
  // Coordinates may be fractional or negative, with spaces around a number. The text after the
  // second comma is kept whole, commas included.
  ASSERT_EQ(run({"--stub", "stub", "--picture", "pic.png", "-o", "out", "--hotspot",
                 "12.5,-3,Gr\xC3\xBC" "ner See, 1.200 m", "--hotspot", " 7 ,8,"})
                .status,
            0);
  const payload::PackageResult r = read_back("out");
  ASSERT_EQ(r.status, payload::ReadStatus::Ok);
  // The text comes back as UTF-8, umlaut and all.
  EXPECT_EQ(r.hotspots.entries[0].info(), QString::fromUtf8("Gr\xC3\xBCner See, 1.200 m"));
  EXPECT_FLOAT_EQ(r.hotspots.left[0], 12.5f);
  EXPECT_FLOAT_EQ(r.hotspots.top[0], -3.0f);
  EXPECT_FLOAT_EQ(r.hotspots.left[1], 7.0f);
  EXPECT_EQ(r.hotspots.hot_count, 1);  // the second entry has no text
}

TEST_F(PackTest, ForceReplacesAnExistingOutput) {
  // Compares the snapshots before and after: --force must change old's content and nothing else.
  const auto before = packtest::snapshot(".");
  const RunResult r = run({"--stub", "stub", "--picture", "pic.png", "-o", "old", "--force"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_back("old").status, payload::ReadStatus::Ok);
  auto after = packtest::snapshot(".");
  EXPECT_NE(after["old"], before.at("old"));
  // Copies the old content back so the equality below covers every other entry.
  after["old"] = before.at("old");
  EXPECT_EQ(after, before);  // no temporary file left beside it
}

// --- hotspot entries ---------------------------------------------------------

TEST(PackHotspotText, EntriesArePaddedToTenRecords) {
  // Each X,Y,TEXT entry becomes a record numbered from 1, with its numbers copied as written (1e2
  // stays 1e2). The list is padded with N#0#0# up to ten records.
  const pack::HotspotText t =
      pack::hotspot_text_from_entries({"10,20,Gipfel", "1e2,0.5,a, b, c", "3,4,"});
  ASSERT_EQ(t.error, "");
  EXPECT_EQ(t.text,
            "1#10#20#Gipfel|2#1e2#0.5#a, b, c|3#3#4#|4#0#0#|5#0#0#|6#0#0#|7#0#0#|8#0#0#|9#0#0#|"
            "10#0#0#");
  // The viewers' parser must accept the padded text and read 1e2 as 100.
  const auto parsed = payload::parse_hotspots(t.text);
  ASSERT_TRUE(parsed);
  // Only entries with text count as hot, so 3,4 with empty text does not.
  EXPECT_EQ(parsed->hot_count, 2);
  EXPECT_FLOAT_EQ(parsed->left[1], 100.0f);
}

TEST(PackHotspotText, TenEntriesNeedNoPaddingAndNoneGiveNoText) {
  std::vector<std::string> ten;
  for (int i = 0; i < 10; ++i)
    ten.push_back(std::to_string(i) + ",1,t" + std::to_string(i));
  const pack::HotspotText t = pack::hotspot_text_from_entries(ten);
  ASSERT_EQ(t.error, "");
  // Ten entries give nine separators and ten hot records. No entries give no text at all rather
  // than ten empty records.
  EXPECT_EQ(std::count(t.text.begin(), t.text.end(), '|'), 9);
  ASSERT_TRUE(payload::parse_hotspots(t.text));
  EXPECT_EQ(payload::parse_hotspots(t.text)->hot_count, 10);

  const pack::HotspotText none = pack::hotspot_text_from_entries({});
  EXPECT_EQ(none.error, "");
  EXPECT_EQ(none.text, "");
}

// --- refusals ----------------------------------------------------------------

struct Refusal {
  const char* name;
  Args args;
  const char* message;  // part of the one-line complaint
};

// Each refusal exits 2 with one line on stderr and leaves the directory as
// it was: no output, no temporary file, no input touched.
TEST_F(PackTest, RefusalsWriteNothing) {
  // with adds options to a valid base command, pic swaps the picture and stub swaps the stub.
  auto with = [](Args extra) {
    Args a = {"--stub", "stub", "--picture", "pic.png", "-o", "out"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  };
  auto pic = [](const char* picture) {
    return Args{"--stub", "stub", "--picture", picture, "-o", "out"};
  };
  auto stub = [](const char* s) { return Args{"--stub", s, "--picture", "pic.png", "-o", "out"}; };
  // A marker inside entry text must be caught in the generated hotspot text.
  const std::string entry_with_marker = "1,1,x" + payload::marker_sound();
  // Builds eleven entries, one more than there are records.
  Args eleven = with({});
  for (int i = 0; i < 11; ++i)
    eleven.insert(eleven.end(), {"--hotspot", "1,2,t"});

  const std::vector<Refusal> cases = {
      {"missing stub", stub("nope"), "cannot read stub 'nope'"},
      {"missing picture", pic("nope.png"), "cannot read picture 'nope.png'"},
      {"missing hotspot file", with({"--hotspots", "nope.txt"}), "cannot read hotspot file"},
      {"missing sound", with({"--sound", "nope.mid"}), "cannot read sound 'nope.mid'"},
      {"directory as picture", pic("sub"), "is a directory"},
      {"text as picture", pic("not_pic.png"), "not a picture Qt can read"},
      {"empty picture", pic("empty"), "not a picture Qt can read"},
      {"truncated picture", pic("pic_cut.png"), "not a picture Qt can read"},
      {"JPEG of 12 bits", pic("twelve_bits.jpg"), "is a JPEG that the viewers cannot decode"},
      {"JPEG cut short", pic("pic_cut.jpg"), "picture 'pic_cut.jpg' is a JPEG cut short"},
      {"empty stub", stub("empty"), "stub 'empty' is empty"},
      {"empty sound", with({"--sound", "empty"}), "sound 'empty' is empty"},
      {"nine records", with({"--hotspots", "spots9.txt"}), "is not accepted"},
      {"letter as position", with({"--hotspots", "spots_nan.txt"}), "is not accepted"},
      {"both hotspot options", with({"--hotspots", "spots.txt", "--hotspot", "1,2,a"}),
       "either --hotspots or --hotspot"},
      {"entry of two parts", with({"--hotspot", "1,2"}), "expected X,Y,TEXT"},
      {"entry with letter X", with({"--hotspot", "a,2,t"}), "must be numbers"},
      {"entry with empty Y", with({"--hotspot", "1,,t"}), "must be numbers"},
      {"entry text with |", with({"--hotspot", "1,2,a|b"}), "must not contain | or #"},
      {"entry text with #", with({"--hotspot", "1,2,a#b"}), "must not contain | or #"},
      {"eleven entries", eleven, "at most 10 --hotspot entries"},
      {"picture marker in picture", pic("pic_pano.png"), "contains"},
      {"hotspot marker in picture", pic("pic_hot.png"), "contains"},
      {"sound marker in picture", pic("pic_sound.png"), "contains"},
      {"WAV as sound", with({"--sound", "tone.wav"}), "sound 'tone.wav' is a WAV file: the viewers play"},
      {"Ogg as sound", with({"--sound", "tune.ogg"}), "sound 'tune.ogg' is an Ogg file"},
      {"MIDI in RIFF as sound", with({"--sound", "tune.rmi"}), "is a RIFF-wrapped MIDI file (RMID)"},
      {"picture as sound", with({"--sound", "pic.png"}), "sound 'pic.png' is a PNG picture"},
      {"text as sound", with({"--sound", "spots.txt"}), "is text without MPEG audio frames that play"},
      {"MP3 of 40 ms", with({"--sound", "cut.mp3"}), "is an MP3 file whose MPEG audio plays only"},
      {"MIDI without a track", with({"--sound", "bad.mid"}), "is a MIDI file that the viewers' MIDI reader cannot read"},
      {"marker in hotspot file", with({"--hotspots", "spots_marker.txt"}), "hotspot text contains"},
      {"marker in entry text", with({"--hotspot", entry_with_marker}), "hotspot text contains"},
      {"picture marker in sound", with({"--sound", "tune_pano.mid"}), "sound 'tune_pano.mid' contains"},
      {"hotspot marker in sound", with({"--sound", "tune_hot.mp3"}), "sound 'tune_hot.mp3' contains"},
      {"stub with a package", stub("stub_pano"), "already holds a package"},
      {"stub with a sound marker", stub("stub_sound"), "stub 'stub_sound' contains"},
      {"start B", with({"--start", "B"}), "start mode must be A or K"},
      {"start lower case", with({"--start", "k"}), "start mode must be A or K"},
      {"start AK", with({"--start", "AK"}), "start mode must be A or K"},
      {"start empty", with({"--start", ""}), "start mode must be A or K"},
      {"existing output", {"--stub", "stub", "--picture", "pic.png", "-o", "old"}, "exists"},
      {"output is the stub", {"--stub", "stub", "--picture", "pic.png", "-o", "stub", "--force"},
       "is the stub"},
      {"output is the picture", {"--stub", "stub", "--picture", "pic.png", "-o", "./pic.png", "--force"},
       "is the picture"},
      {"output links to the stub",
       {"--stub", "stub", "--picture", "pic.png", "-o", "stub_link", "--force"}, "is the stub"},
      {"output is a hard link of the picture",
       {"--stub", "stub", "--picture", "pic.png", "-o", "pic_hard.png", "--force"}, "is the picture"},
      {"output is the hotspot file",
       {"--stub", "stub", "--picture", "pic.png", "--hotspots", "spots.txt", "-o", "spots.txt", "--force"},
       "is the hotspot file"},
      {"output is the sound",
       {"--stub", "stub", "--picture", "pic.png", "--sound", "tune.mid", "-o", "tune.mid", "--force"},
       "is the sound"},
      {"output directory missing", {"--stub", "stub", "--picture", "pic.png", "-o", "no/dir/out"},
       "cannot create a file in"},
      // The temporary file is written, then the rename fails.
      {"forced onto a directory", {"--stub", "stub", "--picture", "pic.png", "-o", "sub", "--force"},
       "cannot write 'sub'"},
  };
  // One snapshot before all cases: each refusal must leave the directory exactly as it was, with
  // no out file.
  const auto before = packtest::snapshot(".");
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // The complaint starts with the program's name and is exactly one line.
    EXPECT_EQ(r.err.rfind("tormelin-pack: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(packtest::snapshot("."), before);
    fs::remove("out");  // keeps one wrongly written output out of the next case
  }
}

TEST_F(PackTest, UsageErrorsShowTheUsage) {
  // Usage errors also exit 2, printing the usage text beside the complaint. --stub=b shows that
  // the equals form counts as the same option, and --force=yes that a flag takes no value.
  const std::vector<Refusal> cases = {
      {"nothing", {}, "missing --picture"},
      {"version with more", {"--version", "--list", "stub"}, "--version takes no other options"},
      {"unknown option", {"--bogus"}, "unknown option --bogus"},
      {"stray argument", {"stub"}, "unexpected argument stub"},
      {"no output", {"--stub", "stub", "--picture", "pic.png"}, "missing -o"},
      {"no picture", {"--stub", "stub", "-o", "out"}, "missing --picture"},
      {"value missing", {"--picture", "pic.png", "-o", "out", "--stub"}, "--stub needs a value"},
      {"option twice", {"--stub", "a", "--stub=b", "--picture", "pic.png", "-o", "out"},
       "--stub given twice"},
      {"list with more", {"--list", "stub", "-o", "out"}, "--list takes no other options"},
      {"flag with a value", {"--force=yes"}, "unknown option --force=yes"},
  };
  const auto before = packtest::snapshot(".");
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: tormelin-pack [--stub wide|tall|STUB]"), std::string::npos);
    EXPECT_EQ(packtest::snapshot("."), before);
  }
}

// Opening a FIFO for reading blocks until a writer appears. Packing and listing must both refuse
// it as not a regular file and return.
TEST_F(PackTest, FifoInputsAreRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  EXPECT_EQ(run({"--stub", "stub", "--picture", "fifo", "-o", "out"}).status, 2);
  const RunResult r = run({"--list", "fifo"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists("out"));
}

// --- listing -----------------------------------------------------------------

TEST_F(PackTest, ListShowsEveryPart) {
  // Packs every kind of part, then checks the whole listing text.
  ASSERT_EQ(run({"--stub", "stub", "--picture", "pic.png", "--hotspots", "spots.txt", "--sound",
                 "tune.mid", "--start", "A", "-o", "out"})
                .status,
            0);
  const RunResult r = run({"--list", "out"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The fake stub carries no version mark. The listing numbers records from 1 whatever their own
  // first field holds, and the left value 30,5 prints as 30.5.
  EXPECT_EQ(r.out, "stub: " + std::to_string(packtest::fake_stub().size()) + " bytes\n" +
                       "viewer: unknown (no version mark)\n"
                       "picture: " + std::to_string(png_.size()) + " bytes, PNG 24x16\n" +
                       "hotspots: 10 records, 3 with info text\n"
                       "  1: left 10, top 20, text \"Gipfel\"\n"
                       "  2: left 30.5, top 40, text \"\"\n"
                       "  3: left 50, top 60, text \"See, blau\"\n"
                       "  4: left 1, top 2, text \"Dorf\"\n"
                       "  5: left 0, top 0, text \"\"\n"
                       "  6: left 0, top 0, text \"\"\n"
                       "  7: left 0, top 0, text \"\"\n"
                       "  8: left 0, top 0, text \"\"\n"
                       "  9: left 0, top 0, text \"\"\n"
                       "  10: left 0, top 0, text \"\"\n" +
                       "sound: MIDI, " + std::to_string(packtest::midi_bytes().size()) + " bytes\n" +
                       "start mode: A\n");
}

struct ListCase {
  const char* name;
  std::string file;
  const char* error;    // part of the complaint; "" when the package reads
  const char* line;     // a line the listing must hold; "" for none
};

// Hands raw bytes to describe_package. A non-empty error must appear in the error text, and the
// line must appear in the listing even when the package is refused; an empty line always matches.
TEST(PackList, OddFilesAreDescribedOrRefused) {
  const std::string pano = payload::marker_pano();
  const std::string hot = payload::marker_hotspots();
  const std::string sound = payload::marker_sound();
  const std::string png = packtest::picture_bytes("png");
  // The last byte is taken as the start mode: in MThdK the sound is the four bytes MThd and K is
  // the mode, while a stray x is listed as neither A nor K. Quotes and control characters in
  // hotspot text are escaped in the listing.
  const std::vector<ListCase> cases = {
      {"empty", "", "empty file", ""},
      {"one byte", "K", "no package", ""},
      {"marker as the last bytes", "stub" + pano, "no package", ""},
      {"no hotspot marker", "stub" + pano + png + "K", "no end marker", "stub: 4 bytes\n"},
      {"sound before hotspots", pano + png + sound + "x" + hot + "K", "sound comes before", ""},
      {"rejected hotspot text", pano + png + hot + "1#2#3" + "K", "does not accept", "hotspots: 1 records"},
      {"bare markers", pano + hot + "K", "", "picture: 0 bytes, not a picture Qt can read\n"},
      {"MP3 sound, zero mode byte", pano + png + hot + sound + "ID3" + std::string(1, '\0'), "",
       "start mode: byte 0x00 (neither A nor K)\n"},
      {"sound is what follows", pano + png + hot + sound + "MThdK", "", "sound: MIDI, 4 bytes\n"},
      {"control text quoted",
       pano + png + hot + "0#1#2#a\"b\n|1#0#0#|2#0#0#|3#0#0#|4#0#0#|5#0#0#|6#0#0#|7#0#0#|8#0#0#|9#0#0#Z",
       "", "  1: left 1, top 2, text \"a\\\"b\\x0A\"\n"},
      {"stray mode byte", pano + png + hot + "x", "", "start mode: x (neither A nor K)\n"},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    const pack::Listing l = pack::describe_package(c.file);
    if (*c.error) {
      EXPECT_NE(l.error.find(c.error), std::string::npos) << l.error;
    } else {
      EXPECT_EQ(l.error, "");
    }
    EXPECT_NE(l.text.find(c.line), std::string::npos) << l.text;
  }
}

// Every prefix of a package: a file too short to hold the first marker has
// no package; every longer one names the stub it found.
TEST(PackList, EveryTruncationIsHandled) {
  // A 10-byte stub followed by each part in order: picture marker, picture, hotspot marker, ten
  // records, sound marker, MIDI bytes and mode byte.
  const std::string stub = "stub bytes";
  const std::string file = stub + payload::marker_pano() + packtest::picture_bytes("png") +
                           payload::marker_hotspots() + "0#1#1#a|1#0#0#|2#0#0#|3#0#0#|4#0#0#|" +
                           "5#0#0#|6#0#0#|7#0#0#|8#0#0#|9#0#0#" + payload::marker_sound() +
                           packtest::midi_bytes() + "K";
  // A package needs the first marker plus at least one byte after it. Shorter prefixes, including
  // one ending exactly on the marker, hold no package.
  const size_t shortest = stub.size() + payload::marker_pano().size() + 1;
  for (size_t n = 0; n <= file.size(); ++n) {
    SCOPED_TRACE(n);
    // Tries prefixes of every length up to the whole file, each as a view into the same string.
    const pack::Listing l = pack::describe_package(std::string_view(file).substr(0, n));
    if (n < shortest) {
      EXPECT_NE(l.error.find("no package"), std::string::npos);
    } else {
      // Every longer prefix starts its listing with the stub size, whether or not the rest reads.
      EXPECT_EQ(l.text.rfind("stub: 10 bytes\n", 0), 0u);
    }
  }
}

// --- the real executable -----------------------------------------------------

struct CliCase {
  const char* name;
  QStringList args;
  int status;
  const char* out;  // part of stdout
  const char* err;  // part of stderr
};

TEST_F(PackTest, ExecutableExitStatusAndStreams) {
  // The cases share one directory and run in order: list it reads the file pack made, and refused
  // fails because made already exists.
  const std::vector<CliCase> cases = {
      {"pack", {"--stub", "stub", "--picture", "pic.jpg", "--sound", "tune.mp3", "-o", "made"}, 0,
       "wrote 'made': ", ""},
      {"list it", {"--list", "made"}, 0, "sound: MP3", ""},
      {"list the stub", {"--list", "stub"}, 2, "", "tormelin-pack: 'stub': no package in this file\n"},
      {"refused", {"--stub", "stub", "--picture", "pic.png", "-o", "made"}, 2, "", "exists"},
      {"usage", {"--nope"}, 2, "", "usage: tormelin-pack"},
      {"help", {"--help"}, 0, "--list FILE", ""},
      {"version", {"--version"}, 0, "tormelin-pack " TORMELIN_VERSION "\n", ""},
  };
  for (const CliCase& c : cases) {
    SCOPED_TRACE(c.name);
    QProcess p;
    p.start(QStringLiteral(TORMELIN_PACK_EXE), c.args);
    // Waits at most 60 seconds, so a hang fails the test instead of stalling it.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), c.status);
    const std::string out = p.readAllStandardOutput().toStdString();
    const std::string err = p.readAllStandardError().toStdString();
    EXPECT_NE(out.find(c.out), std::string::npos) << out;
    EXPECT_NE(err.find(c.err), std::string::npos) << err;
    if (c.status == 0) {
      EXPECT_EQ(err, "");
    }
  }
  // Checks the permissions of the file written by the real process.
  EXPECT_TRUE(fs::status("made").permissions() == fs::perms(0755));
}


// --- the packer's own viewers and their versions -------------------------------

RunResult run_exe(const fs::path& exe, const Args& args) {
  // Like run(), but in a separate process, so the copied packer runs from its own location.
  QStringList list;
  for (const std::string& a : args)
    list << QString::fromStdString(a);
  QProcess p;
  p.start(QString::fromStdString(exe.string()), list);
  RunResult r;
  // A process not finished within 60 seconds leaves status -1 and empty streams.
  if (!p.waitForFinished(60000))
    return r;
  // A crash reports -1, distinct from any exit code.
  r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

struct StubCase {
  const char* name;
  const char* packer;  // which copy of the packer runs
  Args args;           // besides -o out
  std::string stub;    // the bytes the show must start with; "" when refused
  const char* said;    // part of stdout, or of stderr when refused
};

// The packer copied into an installed layout and into build trees, each with
// stand-in viewers: without --stub the picture's shape chooses, a kind names
// one, a path is taken as it is; where none is found, nothing is written.
TEST_F(PackTest, FindsItsOwnViewers) {
  const std::string wide = "\x7f" "ELF wide stand-in\n", tall = "\x7f" "ELF tall stand-in\n";
  // An installed tree with viewers under lib beside bin, a build tree marked by CMakeCache.txt
  // with viewers in their own subdirectories, and a look-alike without that file. tall.png is
  // taller than wide, and square.png is square.
  const std::map<std::string, std::string> files = {
      {"inst/lib/tormelin/Tormelin", wide},
      {"inst/lib/tormelin/Tormelin-vertikal", tall},
      {"build/CMakeCache.txt", ""},
      {"build/viewer/Tormelin", wide},
      {"build/viewer_vertikal/Tormelin-vertikal", tall},
      // Not a build tree: no CMakeCache.txt.
      {"loose/viewer/Tormelin", wide},
      {"tall.png", packtest::picture_bytes("png", 16, 24)},
      {"square.png", packtest::picture_bytes("png", 20, 20)},
  };
  for (const auto& [name, bytes] : files) {
    // Top-level names have an empty parent, so . is used instead of an empty path.
    fs::create_directories(fs::path(name).parent_path().empty() ? "." : fs::path(name).parent_path());
    write_file(name, bytes);
  }
  // Four copies of the real executable: an installed bin, a build-tree subdirectory, the
  // look-alike, and one with nothing beside it.
  for (const char* packer : {"inst/bin", "build/tools/pack", "loose/tools/pack", "lone/bin"}) {
    fs::create_directories(packer);
    fs::copy_file(TORMELIN_PACK_EXE, fs::path(packer) / "tormelin-pack");
  }
  // A square picture gets the wide viewer, a named kind overrides the picture's shape, and a path
  // skips the search. Unfound viewers and unreadable pictures exit 2.
  const std::vector<StubCase> cases = {
      {"installed, wide picture", "inst/bin", {"--picture", "pic.png"}, wide, "using the wide viewer"},
      {"installed, tall picture", "inst/bin", {"--picture", "tall.png"}, tall, "using the tall viewer"},
      {"installed, square picture", "inst/bin", {"--picture", "square.png"}, wide, "wide viewer"},
      {"installed, tall by name", "inst/bin", {"--stub", "tall", "--picture", "pic.png"}, tall,
       "inst/lib/tormelin/Tormelin-vertikal'"},
      {"build tree, tall picture", "build/tools/pack", {"--picture", "tall.png"}, tall,
       "build/viewer_vertikal/Tormelin-vertikal'"},
      {"build tree, wide by name", "build/tools/pack", {"--stub=wide", "--picture", "tall.png"}, wide,
       "build/viewer/Tormelin'"},
      {"a path", "inst/bin", {"--stub", "stub", "--picture", "tall.png"}, packtest::fake_stub(),
       "wrote 'out'"},
      {"no viewers beside it", "lone/bin", {"--picture", "tall.png"}, "",
       "no tall viewer found (looked for '"},
      {"not a build tree", "loose/tools/pack", {"--picture", "pic.png"}, "", "no wide viewer found"},
      {"unreadable picture", "inst/bin", {"--picture", "not_pic.png"}, "", "not a picture Qt can read"},
  };
  for (const StubCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove("out");
    Args args = c.args;
    args.insert(args.end(), {"-o", "out"});
    // An absolute path, since the working directory is the test directory and the packer's own
    // location matters.
    const RunResult r = run_exe(fs::absolute(fs::path(c.packer) / "tormelin-pack"), args);
    if (c.stub.empty()) {
      EXPECT_EQ(r.status, 2);
      EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
      EXPECT_FALSE(fs::exists("out"));
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    EXPECT_EQ(read_file("out").substr(0, c.stub.size()), c.stub);
    // The chosen stub must be followed by a package the viewers' reader accepts.
    EXPECT_EQ(read_back("out").status, payload::ReadStatus::Ok);
  }
}

// --web writes a page from the same parts through the same checks; --from
// takes the parts of a show or page, so that either form is made from the
// other.
TEST_F(PackTest, WebPagesAndShowsAreMadeFromEachOther) {
  // -o Alpen lacks .html, so the packer adds it and says so, and no file named Alpen appears.
  RunResult r = run({"--web", "--picture", "pic.png", "--hotspots", "spots.txt", "--sound", "tune.mp3",
                     "--start", "A", "-o", "Alpen"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("a web page's name ends in .html: writing 'Alpen.html'"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("wrote 'Alpen.html'"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists("Alpen"));
  // The page gets mode 0644 and is not executable.
  EXPECT_EQ(fs::status("Alpen.html").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  const std::string page = read_file("Alpen.html");
  // The page records the show's kind and start mode as JSON fields; the wide PNG gives wide.
  EXPECT_NE(page.find("\"kind\":\"wide\",\"start\":\"A\""), std::string::npos);

  // --list reads a page as it reads a show.
  r = run({"--list", "Alpen.html"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("web page: " + std::to_string(page.size()) + " bytes, wide show\n", 0), 0u) << r.out;
  for (const char* line : {"hotspots: 10 records, 3 with info text\n", "  3: left 50, top 60, text \"See, blau\"\n",
                           "\nstart mode: A\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("sound: MP3, " + std::to_string(packtest::mp3_bytes().size()) + " bytes, "),
            std::string::npos) << r.out;

  // The page back into a show, on a viewer named by its path: every part as packed.
  r = run({"--from", "Alpen.html", "--stub", "stub", "-o", "again"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(read_back("again").status, payload::ReadStatus::Ok);
  // Suffixes under which the reader stores the picture and the MP3.
  EXPECT_EQ(read_back_file("_pic_pano.tmp"), png_);
  EXPECT_EQ(read_back_file("_pano-sound.mp3"), packtest::mp3_bytes());
  EXPECT_EQ(read_back("again").start_mode, 'A');
  EXPECT_EQ(read_back("again").hotspots.hot_count, 3);

  // A show into a page, its kind told by its viewer; an option given beside
  // --from replaces that part.
  r = run({"--from", "again", "--web", "--start", "K", "--stub", "tall", "-o", "b.html"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(read_file("b.html").find("\"kind\":\"tall\",\"start\":\"K\""), std::string::npos);

  // Each refusal must leave the directory as it stood after the successful steps above.
  const std::vector<Refusal> cases = {
      {"a viewer file for a page", {"--web", "--stub", "stub", "--picture", "pic.png", "-o", "c.html"},
       "--web takes --stub wide or --stub tall"},
      {"text as picture", {"--web", "--picture", "not_pic.png", "-o", "c.html"}, "not a picture Qt can read"},
      {"a WAV sound", {"--web", "--picture", "pic.png", "--sound", "tone.wav", "-o", "c.html"}, "is a WAV file"},
      {"nine records", {"--web", "--picture", "pic.png", "--hotspots", "spots9.txt", "-o", "c.html"},
       "is not accepted"},
      {"existing page", {"--web", "--picture", "pic.png", "-o", "Alpen.html"}, "exists; use --force"},
      {"from itself", {"--web", "--from", "Alpen.html", "-o", "Alpen.html", "--force"},
       "is the show it is made from"},
      {"from no show", {"--from", "pic.png", "--stub", "stub", "-o", "c"}, "holds no show"},
      {"from nothing", {"--from", "nope", "-o", "c"}, "cannot read show 'nope'"},
  };
  const auto before = packtest::snapshot(".");
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    r = run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(packtest::snapshot("."), before);
  }
}

// A show made from the real viewers tells their name and version.
TEST_F(PackTest, ListTellsTheViewersVersion) {
  // The real built viewers as stubs: the listing must show the name and version read from each.
  const std::vector<std::pair<const char*, std::string>> viewers = {
      {TORMELIN_VIEWER_EXE, "Tormelin " TORMELIN_VERSION},
      {TORMELIN_VIEWER_VERTIKAL_EXE, "Tormelin-vertikal " TORMELIN_VERSION}};
  for (const auto& [viewer, name] : viewers) {
    SCOPED_TRACE(viewer);
    fs::remove("show");
    ASSERT_EQ(run({"--stub", viewer, "--picture", "pic.png", "-o", "show"}).status, 0);
    const RunResult r = run({"--list", "show"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nviewer: " + name + "\n"), std::string::npos) << r.out;
  }
}

// The version is read from whatever a stub holds: cut-off and bent ELF
// files give nothing, never a read outside the bytes.
TEST(StubVersion, OddStubsGiveNothing) {
  const std::string elf = read_file(TORMELIN_VIEWER_EXE);
  // The real viewer first, to show a version is found when present; the fake stub has none.
  ASSERT_EQ(pack::stub_version(elf), "Tormelin " TORMELIN_VERSION);
  EXPECT_EQ(pack::stub_version(packtest::fake_stub()), "");
  // Prefixes from empty to one byte short. 64 bytes is the size of a 64-bit ELF header, so 63 and
  // 64 fall just short of and exactly at a full header.
  for (size_t n : {size_t{0}, size_t{4}, size_t{63}, size_t{64}, elf.size() / 2, elf.size() - 1}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(pack::stub_version(std::string_view(elf).substr(0, n)), "");
  }
  std::string far = elf;  // the section table said to lie beyond the file
  const std::uint64_t beyond = elf.size();
  // memcpy writes the value in the host's byte order. An offset equal to the file size puts the
  // whole section table past the last byte.
  std::memcpy(far.data() + 0x28, &beyond, sizeof beyond);  // e_shoff
  EXPECT_EQ(pack::stub_version(far), "");
}
}  // namespace

// A main of its own, so a QCoreApplication exists for the whole run.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // QProcess wants one
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

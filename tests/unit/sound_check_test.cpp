// A show's sound checked with the decoders that will play it.
#include "sound_check.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "midi.h"
#include "sound_fixtures.h"

namespace {

std::string read_all(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file is read before `dir` goes out of scope and removes its folder. A failed encode leaves
// the result empty, which the first test asserts against.
std::string tone_mp3(int ms) {
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/tone.mp3");
  EXPECT_EQ(soundtest::write_mp3(path, ms), QString());
  return read_all(path);
}

// An ID3v2.4 tag of `body_bytes` bytes (a cover picture's worth).
std::string id3_tag(int body_bytes) {
  // Version 4 is followed by revision 0 and flags 0, appended as single characters because a NUL
  // inside the literal would end it.
  std::string tag = "ID3\x04";
  tag += '\0';
  tag += '\0';
  // Seven bits per byte, high byte first: 100000 gives 0, 6, 13, 32, since 6*16384 + 13*128 + 32 =
  // 100000.
  for (int shift = 21; shift >= 0; shift -= 7)
    tag += static_cast<char>(body_bytes >> shift & 0x7F);  // sync-safe size
  // The body starts with the PNG signature and is padded with 0xFF bytes up to `body_bytes`.
  std::string body = "\x89PNG\r\n\x1a\n";
  body.resize(static_cast<size_t>(body_bytes), '\xFF');
  return tag + body;
}

}  // namespace

TEST(SoundCheck, WhatTheViewersPlayIsAccepted) {
  const std::string mp3 = tone_mp3(1000);
  ASSERT_FALSE(mp3.empty());
  using Why = media::SoundProblem::Why;
  EXPECT_FALSE(media::sound_problem(mp3));
  EXPECT_FALSE(media::sound_problem(id3_tag(100000) + mp3));  // a large tag is skipped
  // With a limit beyond the tone, the whole second counts, to within 60 ms.
  EXPECT_NEAR(media::mpeg_playable_ms(mp3, 1e9), 1000, 60);
  EXPECT_NEAR(media::mpeg_playable_ms(mp3, 300), 300, 30);  // stops once it has enough
  EXPECT_FALSE(media::sound_problem(midi::write_smf(soundtest::tune(400, 500))));

  // Too little, or nothing, of MPEG audio.
  const media::SoundProblem short_tone = media::sound_problem(tone_mp3(100));
  // A 100 ms tone is reported as PlaysShort and carries its measured length, above 50 ms but under
  // the minimum.
  EXPECT_EQ(short_tone.why, Why::PlaysShort);
  EXPECT_GT(short_tone.ms, 50);
  EXPECT_LT(short_tone.ms, media::kMinPlayableMs);
  // A tag with no audio after it is NoAudio, yet is still named as MP3 because of its tag.
  const media::SoundProblem tag_only = media::sound_problem(id3_tag(500));
  EXPECT_EQ(tag_only.why, Why::NoAudio);
  EXPECT_EQ(tag_only.seems.en, "an MP3 file");
  EXPECT_EQ(media::sound_problem("MThd\0\0\0\6").why, Why::MidiUnreadable);
}

TEST(SoundCheck, OtherFilesAreNamed) {
  // A literal without an explicit length stops at its first NUL, so only its leading bytes, such
  // as "fLaC", reach what_it_seems. The explicit lengths keep the NULs in.
  const struct {
    std::string bytes;
    const char* seems;
  } cases[] = {
      {std::string("RIFF\x24\0\0\0WAVEfmt ", 16), "a WAV file"},
      {std::string("RIFF\x24\0\0\0RMIDdata", 16), "a RIFF-wrapped MIDI file (RMID)"},
      {std::string("OggS\0\x02", 6) + std::string(22, '\0') + "\x01vorbis", "an Ogg file"},
      {std::string("OggS\0\x02", 6) + std::string(22, '\0') + "OpusHead", "an Ogg Opus file"},
      {"fLaC\0\0\0\x22", "a FLAC file"},
      {std::string("FORM\0\0\0\0AIFF", 12), "an AIFF file"},
      {std::string("\0\0\0\x20" "ftypM4A ", 12), "an MP4 or M4A file"},
      {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", "a PNG picture"},
      {"\xFF\xD8\xFF\xE0\0\x10JFIF", "a JPEG picture"},
      {"GIF89a\x01\0\x01\0", "a GIF picture"},
      {"ID3\x03\0\0\0\0\0\0", "an MP3 file"},
      {"\xFF\xFB\x90\x64", "an MP3 file"},
      {"MThd", "a MIDI file"},
      {"just words\n", "text"},
      {std::string("\x01\x02\x03\x00\x9A", 5), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seems);
    const media::FileKind kind = media::what_it_seems(c.bytes);
    EXPECT_EQ(kind.en, c.seems);
    EXPECT_EQ(kind.de.empty(), kind.en.empty());  // named in German too
    // Every named kind except MP3 must also make sound_problem report, naming the same kind. The
    // unnamed case has an empty `seems` and is skipped.
    if (*c.seems && std::string(c.seems) != "an MP3 file") {
      const media::SoundProblem p = media::sound_problem(c.bytes);
      EXPECT_TRUE(p);
      EXPECT_EQ(p.seems.en, c.seems);
    }
  }
}

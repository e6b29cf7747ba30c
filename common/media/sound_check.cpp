// A show's sound checked with the decoders that play it: the MIDI reader,
// and mpg123, which SDL_mixer plays MP3 with.
#include "sound_check.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

#include "midi_length.h"

namespace media {
namespace {

// The size check comes first, so a short buffer or an `at` past the end gives false instead of
// throwing.
bool starts(std::string_view b, std::string_view magic, size_t at = 0) {
  return b.size() >= at + magic.size() && b.substr(at, magic.size()) == magic;
}

// Little-endian; bytes pass through unsigned char so values above 0x7F do not sign-extend. The
// caller ensures two bytes exist.
std::uint16_t le16(std::string_view b, size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

// The format tag of a WAV file's "fmt " chunk; 0 when there is none.
std::uint16_t wav_format(std::string_view b) {
  // Chunks start after the 12-byte RIFF header; each has a four-byte id and a little-endian
  // four-byte length.
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::uint32_t len = le16(b, at + 4) | std::uint32_t{le16(b, at + 6)} << 16;
    if (starts(b, "fmt ", at))
      return at + 10 <= b.size() ? le16(b, at + 8) : 0;
    // A length past the buffer ends the walk; the loop condition keeps the subtraction from
    // underflowing.
    if (len > b.size() - at - 8)
      return 0;
    // Data is padded to even length: a 5-byte chunk at 12 puts the next at 12 + 8 + 5 + 1 = 26.
    at += 8 + len + (len & 1);
  }
  return 0;
}

// A WAV file whose samples are MPEG audio, which mpg123 plays.
bool mpeg_in_wav(std::string_view b) {
  const std::uint16_t tag = wav_format(b);
  return tag == 0x0050 || tag == 0x0055;
}

// Checks at most the first 512 bytes; bytes from 0x80 up pass, so UTF-8 text counts, and empty
// input is not text.
bool printable_text(std::string_view b) {
  const std::string_view head = b.substr(0, 512);
  return !head.empty() && std::all_of(head.begin(), head.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 || u == '\n' || u == '\r' || u == '\t';
  });
}

// Files known by their first bytes: `magic` at `at`, and `then` at `then_at`
// when given. The first match counts, so the narrower come first.
struct Signature {
  std::string_view magic;
  size_t at;
  std::string_view then;
  size_t then_at;
  FileKind kind;
};
// First match wins, so each RIFF, Ogg and FORM entry with a second check precedes the bare entry
// of the same magic.
constexpr Signature kSignatures[] = {
    {"RIFF", 0, "WAVE", 8, {"a WAV file", "eine WAV-Datei"}},
    {"RIFF", 0, "RMID", 8, {"a RIFF-wrapped MIDI file (RMID)", "eine in RIFF verpackte MIDI-Datei (RMID)"}},
    {"RIFF", 0, "AVI ", 8, {"an AVI video", "ein AVI-Video"}},
    {"RIFF", 0, {}, 0, {"a RIFF file", "eine RIFF-Datei"}},
    {"OggS", 0, "OpusHead", 28, {"an Ogg Opus file", "eine Ogg-Opus-Datei"}},
    {"OggS", 0, {}, 0, {"an Ogg file", "eine Ogg-Datei"}},
    {"fLaC", 0, {}, 0, {"a FLAC file", "eine FLAC-Datei"}},
    {"FORM", 0, "AIFF", 8, {"an AIFF file", "eine AIFF-Datei"}},
    {"FORM", 0, "AIFC", 8, {"an AIFF file", "eine AIFF-Datei"}},
    {"FORM", 0, {}, 0, {"an IFF file", "eine IFF-Datei"}},
    {".snd", 0, {}, 0, {"an AU sound", "ein AU-Klang"}},
    {"Creative Voice File", 0, {}, 0, {"a VOC sound", "ein VOC-Klang"}},
    {"\x30\x26\xB2\x75\x8E\x66\xCF\x11", 0, {}, 0, {"a WMA or ASF file", "eine WMA- oder ASF-Datei"}},
    {"ftyp", 4, {}, 0, {"an MP4 or M4A file", "eine MP4- oder M4A-Datei"}},
    {"MThd", 0, {}, 0, {"a MIDI file", "eine MIDI-Datei"}},
    {"ID3", 0, {}, 0, {"an MP3 file", "eine MP3-Datei"}},
    {"\x89PNG\r\n\x1a\n", 0, {}, 0, {"a PNG picture", "ein PNG-Bild"}},
    {"\xFF\xD8\xFF", 0, {}, 0, {"a JPEG picture", "ein JPEG-Bild"}},
    {"GIF87a", 0, {}, 0, {"a GIF picture", "ein GIF-Bild"}},
    {"GIF89a", 0, {}, 0, {"a GIF picture", "ein GIF-Bild"}},
    {"%PDF", 0, {}, 0, {"a PDF document", "ein PDF-Dokument"}},
    {"PK\x03\x04", 0, {}, 0, {"a ZIP archive", "ein ZIP-Archiv"}},
    {"\x1F\x8B", 0, {}, 0, {"a gzip archive", "ein gzip-Archiv"}},
    {"\x7F" "ELF", 0, {}, 0, {"a program", "ein Programm"}},
};
constexpr FileKind kMp3 = {"an MP3 file", "eine MP3-Datei"};
// The WAV entry must stay first in the table.
constexpr FileKind kWav = kSignatures[0].kind;
constexpr FileKind kText = {"text", "Text"};

// Frees the handle on every return from decode_mpeg.
struct Handle {
  void operator()(mpg123_handle* h) const {
    mpg123_close(h);
    mpg123_delete(h);
  }
};

}  // namespace

FileKind what_it_seems(std::string_view b) {
  for (const Signature& sig : kSignatures)
    if (starts(b, sig.magic, sig.at) && (sig.then.empty() || starts(b, sig.then, sig.then_at)))
      return sig.kind;
  // Frame sync: 0xFF, then a byte with its top three bits set, e.g. FF FB; JPEG's FF D8 was
  // already matched by the table.
  if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF &&
      (static_cast<unsigned char>(b[1]) & 0xE0) == 0xE0)  // an MPEG audio frame's sync
    return kMp3;
  // Besides "BM", the two bytes at offset 14 must lie in 12..124, so two letters alone do not make
  // a picture.
  if (starts(b, "BM") && b.size() > 26 && le16(b, 14) >= 12 && le16(b, 14) <= 124)
    return {"a BMP picture", "ein BMP-Bild"};
  if (printable_text(b))
    return kText;
  return {};
}

bool decode_mpeg(std::string_view bytes, long force_rate,
                 const std::function<bool(const std::int16_t*, size_t, long, int)>& take) {
#if MPG123_API_VERSION < 46
  mpg123_init();
#endif
  int err = MPG123_OK;
  const std::unique_ptr<mpg123_handle, Handle> h(mpg123_new(nullptr, &err));
  if (!h)
    return false;
  // Gapless mode drops the encoder delay and padding that a gapless tag announces.
  mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
  if (force_rate > 0) {
    mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_FORCE_STEREO, 0);
    mpg123_param(h.get(), MPG123_FORCE_RATE, force_rate, 0);
  }
  // Always 16-bit samples, at whatever rate and channels the stream has.
  mpg123_format_none(h.get());
  // Every supported rate is allowed in mono and stereo, so the stream's own format needs no
  // conversion.
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i)
    mpg123_format(h.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (force_rate > 0)
    mpg123_format(h.get(), force_rate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  // The whole buffer is fed at once; decoding ends when the decoder wants more input.
  if (mpg123_open_feed(h.get()) != MPG123_OK ||
      mpg123_feed(h.get(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != MPG123_OK)
    return false;
  bool any = false;
  for (;;) {
    off_t frame = 0;
    unsigned char* audio = nullptr;
    size_t got = 0;
    const int r = mpg123_decode_frame(h.get(), &frame, &audio, &got);
    if (r == MPG123_NEW_FORMAT)
      continue;
    if (r != MPG123_OK)
      break;  // the end of what was fed, or an error
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(h.get(), &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        channels <= 0 || encoding != MPG123_ENC_SIGNED_16)
      break;
    any = true;
    // `got` is bytes: 4608 bytes of 16-bit stereo is 1152 frames.
    if (!take(reinterpret_cast<const std::int16_t*>(audio), got / (2 * static_cast<size_t>(channels)),
              rate, channels))
      break;
  }
  // True once any piece was handed over, even if `take` stopped early.
  return any;
}

double mpeg_playable_ms(std::string_view bytes, double enough) {
  double ms = 0;
  // 1152 frames at 44100 Hz add about 26.1 ms; with enough = 200 the eighth piece reaches about
  // 209 ms and stops, so the result may overshoot by one piece.
  decode_mpeg(bytes, 0, [&](const std::int16_t*, size_t frames, long rate, int) {
    ms += 1000.0 * static_cast<double>(frames) / static_cast<double>(rate);
    return ms < enough;
  });
  return ms;
}

SoundProblem sound_problem(std::string_view bytes) {
  SoundProblem p;
  p.seems = what_it_seems(bytes);
  if (starts(bytes, "MThd")) {
    if (!midi_length_ms(bytes))
      p.why = SoundProblem::Why::MidiUnreadable;
    return p;
  }
  // Formats that are surely no MPEG audio are named at once: their data
  // could hold chance frame headers.
  if (p.seems.known() && p.seems.en != kMp3.en && p.seems.en != kText.en &&
      !(p.seems.en == kWav.en && mpeg_in_wav(bytes))) {
    p.why = SoundProblem::Why::NotPlayed;
    return p;
  }
  const double ms = mpeg_playable_ms(bytes, kMinPlayableMs);
  if (ms >= kMinPlayableMs)
    return p;
  // Truncated to whole milliseconds; nothing decoded is NoAudio, less than the minimum is
  // PlaysShort.
  p.ms = static_cast<int>(ms);
  p.why = ms > 0 ? SoundProblem::Why::PlaysShort : SoundProblem::Why::NoAudio;
  return p;
}

}  // namespace media

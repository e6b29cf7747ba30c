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

bool starts(std::string_view b, std::string_view magic, size_t at = 0) {
  return b.size() >= at + magic.size() && b.substr(at, magic.size()) == magic;
}

std::uint16_t le16(std::string_view b, size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

// The format tag of a WAV file's "fmt " chunk; 0 when there is none.
std::uint16_t wav_format(std::string_view b) {
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::uint32_t len = le16(b, at + 4) | std::uint32_t{le16(b, at + 6)} << 16;
    if (starts(b, "fmt ", at))
      return at + 10 <= b.size() ? le16(b, at + 8) : 0;
    if (len > b.size() - at - 8)
      return 0;
    at += 8 + len + (len & 1);
  }
  return 0;
}

// A WAV file whose samples are MPEG audio, which mpg123 plays.
bool mpeg_in_wav(std::string_view b) {
  const std::uint16_t tag = wav_format(b);
  return tag == 0x0050 || tag == 0x0055;
}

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
  const char* name;
};
constexpr Signature kSignatures[] = {
    {"RIFF", 0, "WAVE", 8, "a WAV file"},
    {"RIFF", 0, "RMID", 8, "a RIFF-wrapped MIDI file (RMID)"},
    {"RIFF", 0, "AVI ", 8, "an AVI video"},
    {"RIFF", 0, {}, 0, "a RIFF file"},
    {"OggS", 0, "OpusHead", 28, "an Ogg Opus file"},
    {"OggS", 0, {}, 0, "an Ogg file"},
    {"fLaC", 0, {}, 0, "a FLAC file"},
    {"FORM", 0, "AIFF", 8, "an AIFF file"},
    {"FORM", 0, "AIFC", 8, "an AIFF file"},
    {"FORM", 0, {}, 0, "an IFF file"},
    {".snd", 0, {}, 0, "an AU sound"},
    {"Creative Voice File", 0, {}, 0, "a VOC sound"},
    {"\x30\x26\xB2\x75\x8E\x66\xCF\x11", 0, {}, 0, "a WMA or ASF file"},
    {"ftyp", 4, {}, 0, "an MP4 or M4A file"},
    {"MThd", 0, {}, 0, "a MIDI file"},
    {"ID3", 0, {}, 0, "an MP3 file"},
    {"\x89PNG\r\n\x1a\n", 0, {}, 0, "a PNG picture"},
    {"\xFF\xD8\xFF", 0, {}, 0, "a JPEG picture"},
    {"GIF87a", 0, {}, 0, "a GIF picture"},
    {"GIF89a", 0, {}, 0, "a GIF picture"},
    {"%PDF", 0, {}, 0, "a PDF document"},
    {"PK\x03\x04", 0, {}, 0, "a ZIP archive"},
    {"\x1F\x8B", 0, {}, 0, "a gzip archive"},
    {"\x7F" "ELF", 0, {}, 0, "a program"},
};

struct Handle {
  void operator()(mpg123_handle* h) const {
    mpg123_close(h);
    mpg123_delete(h);
  }
};

}  // namespace

std::string what_it_seems(std::string_view b) {
  for (const Signature& sig : kSignatures)
    if (starts(b, sig.magic, sig.at) && (sig.then.empty() || starts(b, sig.then, sig.then_at)))
      return sig.name;
  if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF &&
      (static_cast<unsigned char>(b[1]) & 0xE0) == 0xE0)  // an MPEG audio frame's sync
    return "an MP3 file";
  if (starts(b, "BM") && b.size() > 26 && le16(b, 14) >= 12 && le16(b, 14) <= 124)
    return "a BMP picture";
  if (printable_text(b))
    return "text";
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
  mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
  if (force_rate > 0) {
    mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_FORCE_STEREO, 0);
    mpg123_param(h.get(), MPG123_FORCE_RATE, force_rate, 0);
  }
  // Always 16-bit samples, at whatever rate and channels the stream has.
  mpg123_format_none(h.get());
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i)
    mpg123_format(h.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (force_rate > 0)
    mpg123_format(h.get(), force_rate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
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
    if (!take(reinterpret_cast<const std::int16_t*>(audio), got / (2 * static_cast<size_t>(channels)),
              rate, channels))
      break;
  }
  return any;
}

double mpeg_playable_ms(std::string_view bytes, double enough) {
  double ms = 0;
  decode_mpeg(bytes, 0, [&](const std::int16_t*, size_t frames, long rate, int) {
    ms += 1000.0 * static_cast<double>(frames) / static_cast<double>(rate);
    return ms < enough;
  });
  return ms;
}

std::string sound_problem(std::string_view bytes) {
  const std::string seems = what_it_seems(bytes);
  if (starts(bytes, "MThd")) {
    if (midi_length_ms(bytes))
      return {};
    return "a MIDI file that the viewers' MIDI reader cannot read";
  }
  const std::string tail = ": the viewers play MIDI files (starting with MThd) and MP3 sounds";
  // Formats that are surely no MPEG audio are named at once: their data
  // could hold chance frame headers.
  if (!seems.empty() && seems != "an MP3 file" && seems != "text" &&
      !(seems == "a WAV file" && mpeg_in_wav(bytes)))
    return seems + tail;
  const double ms = mpeg_playable_ms(bytes, kMinPlayableMs);
  if (ms >= kMinPlayableMs)
    return {};
  const std::string what = seems.empty() ? "unknown data" : seems;
  if (ms > 0)
    return what + " whose MPEG audio plays only " + std::to_string(static_cast<int>(ms)) + " ms" + tail;
  return what + " without MPEG audio frames that play" + tail;
}

}  // namespace media

/*
 * Turns a show's sound into MP3 whose length and start delay are known. web_tune picks a path by
 * the first bytes: MIDI is rendered by render_midi through FluidSynth into an Mp3Encoder; an MP3
 * whose gapless tag can be read is kept and only decoded to count frames; other MPEG audio is
 * decoded at kTuneRateHz in stereo and encoded again. Encoded output is checked with gapless_tag,
 * whose delay plus kDecoderDelay gives the start offset.
 */
#include "web_tune.h"

#include "midi_length.h"
#include "sound_check.h"

#include <fluidsynth.h>
#include <lame/lame.h>

#include <cmath>
#include <memory>
#include <utility>

namespace media {
namespace {

// SDL_mixer plays MIDI at FluidSynth's gain 1.2 (its full volume, which
// the viewers never lower): the page's tune is as loud as theirs.
constexpr float kSynthGain = TORMELIN_TUNE_SYNTH_GAIN;
constexpr size_t kBlockFrames = TORMELIN_TUNE_BLOCK_FRAMES;

unsigned byte(std::string_view b, size_t at) { return static_cast<unsigned char>(b[at]); }

std::uint32_t be32(std::string_view b, size_t at) {
  return byte(b, at) << 24 | byte(b, at + 1) << 16 | byte(b, at + 2) << 8 | byte(b, at + 3);
}

// Where the first MPEG audio frame starts: after an ID3v2 tag, if any.
size_t first_frame(std::string_view b) {
  size_t at = 0;
  if (b.size() >= 10 && b.substr(0, 3) == "ID3") {
    // The ID3v2 size stores seven bits per byte: 00 00 02 01 is 2 << 7 | 1 = 257, so audio starts
    // at 10 + 257 = 267, plus 10 when flag 0x10 is set. Callers check the result against the size.
    const size_t size = (byte(b, 6) & 0x7F) << 21 | (byte(b, 7) & 0x7F) << 14 |
                        (byte(b, 8) & 0x7F) << 7 | (byte(b, 9) & 0x7F);
    at = 10 + size + ((byte(b, 5) & 0x10) ? 10 : 0);
  }
  return at;
}

// One Fluid<T> alias frees all three; render_midi declares settings, synth, player in that order,
// so the player is freed first.
struct FluidDeleter {
  void operator()(fluid_settings_t* p) const { delete_fluid_settings(p); }
  void operator()(fluid_synth_t* p) const { delete_fluid_synth(p); }
  void operator()(fluid_player_t* p) const { delete_fluid_player(p); }
};
template <class T>
using Fluid = std::unique_ptr<T, FluidDeleter>;

void quiet_fluidsynth() {
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
    fluid_set_log_function(level, nullptr, nullptr);
}

}  // namespace

std::int64_t render_midi(std::string_view smf, const QByteArray& font, const SampleSink& take,
                         TuneProblem& error, const TuneProgress& progress) {
  using Why = TuneProblem::Why;
  // The reader's length, not the player's end, fixes how many frames are rendered, so a closing
  // rest is rendered as silence.
  const std::optional<double> ms = midi_length_ms(smf);
  if (!ms) {
    error.why = Why::MidiUnreadable;
    return 0;
  }
  if (*ms / 1000 > kMaxTuneSeconds) {
    error.why = Why::TooLong;
    error.minutes = std::lround(*ms / 60000);
    return 0;
  }
  if (font.isEmpty()) {
    error.why = Why::NoSoundFont;
    return 0;
  }
  quiet_fluidsynth();
  const Fluid<fluid_settings_t> settings(new_fluid_settings());
  if (!settings) {
    error.why = Why::SynthNotStarted;
    return 0;
  }
  fluid_settings_setnum(settings.get(), "synth.sample-rate", kTuneRateHz);
  fluid_settings_setstr(settings.get(), "player.timing-source", TORMELIN_TUNE_PLAYER_TIMING_SOURCE);
  fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
  // Only the tune's own instruments are loaded (and, from an SF3, decoded).
  fluid_settings_setint(settings.get(), "synth.dynamic-sample-loading", 1);
  const Fluid<fluid_synth_t> synth(new_fluid_synth(settings.get()));
  if (!synth || fluid_synth_sfload(synth.get(), font.constData(), 1) == FLUID_FAILED) {
    error.why = Why::FontUnreadable;
    error.font = font.toStdString();
    return 0;
  }
  fluid_synth_set_gain(synth.get(), kSynthGain);
  const Fluid<fluid_player_t> player(new_fluid_player(synth.get()));
  if (!player || fluid_player_add_mem(player.get(), smf.data(), smf.size()) != FLUID_OK ||
      fluid_player_play(player.get()) != FLUID_OK) {
    error.why = Why::SynthCannotPlay;
    return 0;
  }
  // E.g. 2500 ms at 48000 Hz is 120000 frames; the last block is cut to what remains.
  const auto total = static_cast<std::int64_t>(std::llround(*ms * kTuneRateHz / 1000));
  std::int16_t block[kBlockFrames * 2];
  for (std::int64_t done = 0; done < total;) {
    const auto n = static_cast<int>(std::min<std::int64_t>(kBlockFrames, total - done));
    // Left and right go to the same buffer at offsets 0 and 1 with stride 2, which interleaves
    // them.
    if (fluid_synth_write_s16(synth.get(), n, block, 0, 2, block, 1, 2) != FLUID_OK) {
      error.why = Why::SynthStopped;
      return 0;
    }
    take(block, static_cast<size_t>(n));
    done += n;
    // A stop after blocks were already handed to `take` still returns 0.
    if (progress && !progress(static_cast<double>(done) / static_cast<double>(total))) {
      error.why = Why::Stopped;
      return 0;
    }
  }
  fluid_player_stop(player.get());
  return total;
}

std::optional<GaplessTag> gapless_tag(std::string_view b) {
  const size_t at = first_frame(b);
  if (at + 4 > b.size() || byte(b, at) != 0xFF || (byte(b, at + 1) & 0xE0) != 0xE0)
    return std::nullopt;
  const unsigned version = (byte(b, at + 1) >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  const unsigned layer = (byte(b, at + 1) >> 1) & 3;    // 1: layer III
  const unsigned rate_index = (byte(b, at + 2) >> 2) & 3;
  const bool mono = (byte(b, at + 3) >> 6) == 3;
  // Rejects the reserved version and rate index and every layer but III.
  if (version == 1 || layer != 1 || rate_index == 3)
    return std::nullopt;
  constexpr int kRates[] = {44100, 48000, 32000};
  // MPEG-2 halves and MPEG-2.5 quarters the table's rate: index 0 in MPEG-2 is 22050 Hz.
  const int rate = kRates[rate_index] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
  const size_t side_info = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  // The Xing or Info header follows the 4-byte frame header and the side information, whose size
  // depends on version and channel mode.
  size_t tag = at + 4 + side_info;
  if (tag + 8 > b.size() || (b.substr(tag, 4) != "Xing" && b.substr(tag, 4) != "Info"))
    return std::nullopt;
  const std::uint32_t flags = be32(b, tag + 4);
  size_t lame = tag + 8;
  // Frames, bytes, table of contents, quality: each there when its flag is.
  constexpr std::pair<std::uint32_t, size_t> kFields[] = {{1, 4}, {2, 4}, {4, 100}, {8, 4}};
  for (const auto& [bit, size] : kFields)
    if (flags & bit)
      lame += size;
  // Delay and padding sit in bytes 21 to 23 of the LAME tag, so 24 bytes must be present.
  if (lame + 24 > b.size())
    return std::nullopt;
  const std::string_view encoder = b.substr(lame, 4);
  if (encoder != "LAME" && encoder != "Lavf" && encoder != "Lavc")
    return std::nullopt;
  GaplessTag t;
  t.rate = rate;
  // Two 12-bit values over three bytes: 02 41 0C give delay 0x024 = 36 and padding 0x10C = 268.
  t.delay = static_cast<int>(byte(b, lame + 21) << 4 | byte(b, lame + 22) >> 4);
  t.padding = static_cast<int>((byte(b, lame + 22) & 0x0F) << 8 | byte(b, lame + 23));
  return t;
}

struct Mp3Encoder::Lame {
  lame_global_flags* flags = nullptr;
};

// `failed_` is set when LAME cannot start or rejects the parameters; add then does nothing and
// finish returns empty.
Mp3Encoder::Mp3Encoder() : lame_(new Lame) {
  lame_->flags = lame_init();
  lame_global_flags* f = lame_->flags;
  failed_ = !f;
  if (failed_)
    return;
  lame_set_in_samplerate(f, kTuneRateHz);
  lame_set_num_channels(f, TORMELIN_TUNE_CHANNELS);
  lame_set_VBR(f, TORMELIN_TUNE_LAME_VBR);
  lame_set_VBR_q(f, TORMELIN_TUNE_LAME_VBR_QUALITY);  // 4: about 165 kbit/s for music
  // The VBR tag reserves the first frame that finish overwrites; with no automatic ID3 tag, that
  // frame sits at offset 0 of the output.
  lame_set_bWriteVbrTag(f, 1);
  lame_set_write_id3tag_automatic(f, 0);
  failed_ = lame_init_params(f) < 0;
}

Mp3Encoder::~Mp3Encoder() {
  if (lame_->flags)
    lame_close(lame_->flags);
  delete lame_;
}

void Mp3Encoder::add(const std::int16_t* samples, size_t frames) {
  while (!failed_ && frames > 0) {
    const size_t n = std::min(frames, kBlockFrames);
    // Sized for LAME's stated worst case, 1.25 times the samples plus 7200 bytes.
    unsigned char buffer[kBlockFrames * 5 / 4 + 7200];
    // LAME reads the samples only; its interface is older than const.
    const int got = lame_encode_buffer_interleaved(
        lame_->flags, const_cast<short*>(samples), static_cast<int>(n), buffer, sizeof buffer);
    failed_ = got < 0;
    if (got > 0)
      out_.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(got));
    // Two samples per frame, as the input is stereo; after a failure the loop ends and later calls
    // add nothing.
    samples += 2 * n;
    frames -= n;
  }
}

std::string Mp3Encoder::finish() {
  unsigned char buffer[7200];
  const int got = failed_ ? -1 : lame_encode_flush(lame_->flags, buffer, sizeof buffer);
  if (got < 0)
    return {};
  out_.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(got));
  // The first frame LAME wrote is a place for its tag, which only now
  // knows the number of frames, the delay and the padding.
  const size_t tag = lame_get_lametag_frame(lame_->flags, buffer, sizeof buffer);
  if (tag == 0 || tag > sizeof buffer || tag > out_.size())
    return {};
  // Writes the completed tag over the placeholder first frame; `out_` is then moved out in the
  // return.
  out_.replace(0, tag, reinterpret_cast<const char*>(buffer), tag);
  return std::move(out_);
}

WebTune web_tune(std::string_view sound, const QByteArray& font, const TuneProgress& progress) {
  WebTune t;
  std::int64_t frames = 0;
  Mp3Encoder encoder;
  const auto encode = [&](const std::int16_t* s, size_t n) {
    encoder.add(s, n);
    frames += static_cast<std::int64_t>(n);
  };
  if (sound.substr(0, 4) == "MThd") {
    if (render_midi(sound, font, encode, t.error, progress) == 0)
      return t;
    t.made = "rendered";
  } else if (const auto tag = gapless_tag(sound)) {
    int rate = tag->rate;
    // Gapless decoding counts only the audible frames; `rate` ends as the decoder's last reported
    // rate.
    decode_mpeg(sound, 0, [&](const std::int16_t*, size_t n, long r, int) {
      frames += static_cast<std::int64_t>(n);
      rate = static_cast<int>(r);
      return true;
    });
    if (frames == 0) {
      t.error.why = TuneProblem::Why::Mp3Silent;
      return t;
    }
    t.mp3 = std::string(sound);
    t.seconds = static_cast<double>(frames) / rate;
    t.delay = static_cast<double>(tag->delay + kDecoderDelay) / tag->rate;
    t.made = "as it is";
    return t;
  } else {
    // Decoding stops after the piece that reaches this many frames, so the re-encoded tune is cut
    // near kMaxTuneSeconds.
    const std::int64_t most = static_cast<std::int64_t>(kMaxTuneSeconds) * kTuneRateHz;
    bool stopped = false;
    if (!decode_mpeg(sound, kTuneRateHz, [&](const std::int16_t* s, size_t n, long, int) {
          encode(s, n);
          // The fraction is unknown while decoding, so progress gets -1.
          stopped = progress && !progress(-1);
          return frames < most && !stopped;
        }) || stopped) {
      t.error.why = stopped ? TuneProblem::Why::Stopped : TuneProblem::Why::Mp3Silent;
      return t;
    }
    t.made = "encoded again";
  }
  t.mp3 = encoder.finish();
  // The new file must carry its own gapless tag, which supplies the delay.
  const auto tag = gapless_tag(t.mp3);
  if (t.mp3.empty() || !tag) {
    t.mp3.clear();
    t.error.why = TuneProblem::Why::NotEncoded;
    return t;
  }
  t.seconds = static_cast<double>(frames) / kTuneRateHz;
  t.delay = static_cast<double>(tag->delay + kDecoderDelay) / kTuneRateHz;
  return t;
}

}  // namespace media

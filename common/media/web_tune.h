// A show's tune as a browser plays it: MP3 that loops without a gap. A MIDI
// tune is played through the synthesiser and SoundFont of the viewers into
// samples and encoded; an MP3 goes in as it is when it carries a gapless
// tag (encoder delay and padding), otherwise decoded and encoded again.
#pragma once

#include "tune_settings.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace media {

inline constexpr int kTuneRateHz = TORMELIN_TUNE_RATE_HZ;
// The longest tune a page takes, in seconds.
inline constexpr double kMaxTuneSeconds = TORMELIN_TUNE_MAX_SECONDS;

// Receives samples: `frames` frames of 16-bit stereo, interleaved.
using SampleSink = std::function<void(const std::int16_t* samples, size_t frames)>;
// Told how far a tune is made (0 to 1; below 0 when that is not known);
// false stops the making.
using TuneProgress = std::function<bool(double done)>;

// Why no tune could be made for a page.
struct TuneProblem {
  enum class Why {
    None,
    MidiUnreadable,     // the MIDI reader cannot read it
    TooLong,            // `minutes` long, more than kMaxTuneSeconds
    NoSoundFont,        // a MIDI tune, and no SoundFont was found
    SynthNotStarted,    // the synthesiser could not be started
    FontUnreadable,     // the SoundFont at `font` cannot be read
    SynthCannotPlay,    // the synthesiser does not take the tune
    SynthStopped,       // the synthesiser stopped while playing it
    Mp3Silent,          // an MP3 whose audio does not play
    NotEncoded,         // the MP3 encoder failed
    Stopped,            // the progress asked to stop
  };
  Why why = Why::None;
  long minutes = 0;
  std::string font;
  explicit operator bool() const { return why != Why::None; }
};

// Plays a MIDI tune through FluidSynth with the SoundFont at `font` into
// `take`, at kTuneRateHz in stereo, as long as the viewers play it (up to
// the latest end of track, so a closing rest is silence and the notes still
// sounding at the end fade out in it). The number of frames it played; 0,
// with `error` set, when the tune or the SoundFont cannot be read or the
// tune is longer than kMaxTuneSeconds, or when `progress` stopped it.
std::int64_t render_midi(std::string_view smf, const QByteArray& font, const SampleSink& take,
                         TuneProblem& error, const TuneProgress& progress = {});

// What an MP3 file's first frame tells of its gapless playing: the LAME
// tag (written by LAME and FFmpeg) after a Xing or Info header.
struct GaplessTag {
  int rate = 0;     // of the stream, Hz
  int delay = 0;    // samples the encoder put before the audio
  int padding = 0;  // samples after it
};
std::optional<GaplessTag> gapless_tag(std::string_view mp3);

// Samples every MP3 decoder adds before the encoder's delay.
inline constexpr int kDecoderDelay = TORMELIN_TUNE_DECODER_DELAY;

// 16-bit stereo samples at kTuneRateHz to MP3 (VBR, with the LAME tag that
// tells its delay and padding, so that it plays and loops without a gap).
class Mp3Encoder {
 public:
  Mp3Encoder();
  ~Mp3Encoder();
  Mp3Encoder(const Mp3Encoder&) = delete;
  Mp3Encoder& operator=(const Mp3Encoder&) = delete;
  void add(const std::int16_t* samples, size_t frames);
  // The whole file; empty when the encoder failed.
  std::string finish();

 private:
  struct Lame;
  Lame* lame_;
  std::string out_;
  bool failed_ = false;
};

struct WebTune {
  std::string mp3;
  double seconds = 0;  // the tune's length
  double delay = 0;    // seconds before the tune starts in the decoded data, if a decoder keeps them
  std::string made;    // "rendered", "encoded again" or "as it is"
  TuneProblem error;   // why no tune could be made
};

// The tune of a show's sound (MIDI or MP3) for a web page; MIDI needs the
// SoundFont at `font`. `progress` is told along and may stop it (any thread).
WebTune web_tune(std::string_view sound, const QByteArray& font, const TuneProgress& progress = {});

}  // namespace media

// The media layer's operations on SDL2_mixer: the one file that sees SDL.
//
// The medium is an SDL "music" (streamed, one at a time, as our medium is).
// MIDI always goes through FluidSynth with a complete General MIDI SoundFont:
// the one the portable runtime carries, else one of the system's. SDL_mixer's
// built-in Timidity stays off, so the machine's instrument patches (freepats
// lacks more than 50 of the 128 instruments) never play a tune: a show sounds
// the same everywhere, and without a SoundFont MIDI stays silent. FluidSynth
// reports neither length nor position and plays on past the end, so the
// length comes from the file and the position from a clock, which also says
// where the end is.
// MP3 goes through mpg123. SDL_mixer's own errors are never passed on.
#include <SDL.h>
#include <SDL_mixer.h>

#include <QCoreApplication>
#include <QFile>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "mci.h"
#include "midi_length.h"
#include "sound_font.h"

namespace media {
namespace {

constexpr int kRateHz = 44100;
constexpr int kChannels = 2;
constexpr int kChunkFrames = 1024;  // about 23 ms of output per mixing pass
// Stands for the length of a medium whose player cannot tell it.
constexpr std::int32_t kUnknownLength = std::numeric_limits<std::int32_t>::max();

using Clock = std::chrono::steady_clock;

enum class Audio { NotTried, Open, Unavailable };
Audio audio = Audio::NotTried;
std::string audio_problem;  // why the output did not open at the last try

// The medium open under our one name.
struct Medium {
  Mix_Music* music = nullptr;
  std::int32_t length = 0;  // ms, or kUnknownLength
  // Where the player itself stops, ms: a MIDI file's closing rest lies
  // beyond, and runs on the clock.
  std::int32_t player_length = 0;
  // A MIDI medium's file, which plays from inside the song as a cut copy.
  std::string midi;
  Mix_Music* cut = nullptr;
  bool playing = false;   // started and neither stopped nor seen at its end
  std::int32_t held = 0;  // the position while not playing
  std::int32_t from = 0;  // where the current play started, ms
  Clock::time_point started;
};
Medium medium;

void release_medium() {
  if (medium.music) {
    Mix_HaltMusic();
    Mix_FreeMusic(medium.music);
  }
  if (medium.cut) Mix_FreeMusic(medium.cut);
  medium = Medium{};
}

void shut_audio() {
  release_medium();
  if (audio == Audio::Open) {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  audio = Audio::Unavailable;
}

// SDL's own log (its disk driver, for one, announces itself) stays quiet.
void no_log(void*, int, SDL_LogPriority, const char*) {}

// Opens the audio output once; a machine without one is not asked again.
bool audio_ready() {
  if (audio != Audio::NotTried) return audio == Audio::Open;
  audio = Audio::Unavailable;
  SDL_LogSetOutputFunction(no_log, nullptr);
  const QByteArray font = sound_font();
  setenv("SDL_MIXER_DISABLE_TIMIDITY", "1", 1);
  if (font.isEmpty()) setenv("SDL_MIXER_DISABLE_FLUIDSYNTH", "1", 1);
  // Signals are the program's: SDL would turn SIGINT and SIGTERM into a
  // quit event that nobody reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    audio_problem = SDL_GetError();
    return false;
  }
  if (!font.isEmpty()) Mix_SetSoundFonts(font.constData());
  Mix_Init(MIX_INIT_MID | MIX_INIT_MP3);
  if (Mix_OpenAudioDevice(kRateHz, AUDIO_S16SYS, kChannels, kChunkFrames, nullptr, 0) != 0) {
    audio_problem = Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  audio = Audio::Open;
  audio_problem.clear();
  // The audio thread must be gone before the libraries are torn down.
  static const bool at_exit = std::atexit(shut_audio) == 0;
  (void)at_exit;
  return true;
}

// The device type of a native path: its extension is what counts, and the
// suffixes this program writes are plain ASCII.
QString device_type(const QByteArray& path) { return mci_device_type(QString::fromLatin1(path)); }

// The bytes of a small file; nothing when it cannot be read.
std::optional<std::string> read_small_file(const QByteArray& path) {
  constexpr qint64 kMaxBytes = 64 << 20;
  QFile f;
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return std::nullopt;
  }
  if (f.size() > kMaxBytes) return std::nullopt;
  const QByteArray bytes = f.readAll();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// A MIDI song from bytes in memory (the player keeps a copy of its own).
Mix_Music* load_midi(const std::string& bytes) {
  SDL_RWops* src = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  return src ? Mix_LoadMUSType_RW(src, MUS_MID, SDL_TRUE) : nullptr;
}

// Loads the medium; a MIDI file must be one that our own reader can read
// (FluidSynth takes nearly anything and plays silence).
Mix_Music* load(const QByteArray& name) {
  const QString type = device_type(name);
  if (type.isEmpty()) return nullptr;
  if (type == u"Sequencer") {
    // Played from the very bytes that were checked.
    std::optional<std::string> bytes = read_small_file(name);
    if (!bytes || !midi_length_ms(*bytes)) return nullptr;
    medium.midi = std::move(*bytes);
    return load_midi(medium.midi);
  }
  if (type == u"waveaudio") {
    SDL_RWops* src = SDL_RWFromFile(name.constData(), "rb");
    if (!src) return nullptr;
    return Mix_LoadMUSType_RW(src, MUS_WAV, SDL_TRUE);
  }
  // Any other type: whatever SDL_mixer recognises by name and content.
  return Mix_LoadMUS(name.constData());
}

// Length and the player's own end of a freshly loaded medium.
void measure() {
  const double s = Mix_MusicDuration(medium.music);
  medium.player_length = s >= 0 ? mci_round_ms(s * 1000.0) : kUnknownLength;
  medium.length = medium.player_length;
  if (medium.midi.empty()) return;
  if (const std::optional<double> ms = midi_length_ms(medium.midi)) {
    if (medium.player_length == kUnknownLength)  // FluidSynth: the file's length
      medium.length = medium.player_length = mci_round_ms(*ms);
    else
      medium.length = std::max(medium.player_length, mci_round_ms(*ms));
  }
}

void let_events_through() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

std::int32_t clamp_to_length(std::int32_t ms) {
  if (ms < 0) return 0;
  return ms > medium.length ? medium.length : ms;
}

std::int32_t clock_position() {
  const auto ran = std::chrono::duration<double, std::milli>(Clock::now() - medium.started);
  return clamp_to_length(mci_round_ms(medium.from + ran.count()));
}

// Where the playing medium stands; notices its end.
std::int32_t playing_position() {
  if (Mix_PlayingMusic()) {
    const double s = Mix_GetMusicPosition(medium.music);
    if (s >= 0) return clamp_to_length(mci_round_ms(s * 1000.0));
    // A player that cannot tell its position: the time since the start.
    // FluidSynth plays on past the end: the clock says where the end is.
    const std::int32_t ms = clock_position();
    if (medium.length == kUnknownLength || ms < medium.length) return ms;
    Mix_HaltMusic();
    medium.playing = false;
    medium.held = medium.length;
    return medium.held;
  }
  // The player is done. What it has mixed ahead, or a closing rest, still
  // runs on the clock up to the length.
  if (medium.length != kUnknownLength) {
    const std::int32_t ms = clock_position();
    if (ms < medium.length) return ms;
  }
  medium.playing = false;
  medium.held = medium.length;
  return medium.held;
}

// FluidSynth cannot start inside a song: it plays a copy cut at the
// position instead.
bool play_midi_from(std::int32_t position_ms) {
  Mix_HaltMusic();
  if (medium.cut) Mix_FreeMusic(medium.cut);
  medium.cut = nullptr;
  const std::optional<std::string> cut = midi_from_ms(medium.midi, position_ms);
  if (!cut) return false;
  medium.cut = load_midi(*cut);
  return medium.cut && Mix_PlayMusic(medium.cut, 1) == 0;
}

// No exception leaves an operation: a failing step is skipped.
template <class F>
void guarded(F step) noexcept {
  try {
    step();
  } catch (...) {
  }
}

template <class F>
std::int32_t guarded_query(F query) noexcept {
  try {
    return query();
  } catch (...) {
    return 0;
  }
}

}  // namespace

void mci_open(const QByteArray& path) {
  guarded([&] {
    // The name is taken while a medium is open: a second open fails.
    if (!medium.music && audio_ready()) {
      if (Mix_Music* music = load(path)) {
        medium.music = music;
        measure();
      } else {
        medium = Medium{};
      }
    }
  });
  guarded(let_events_through);
  // Positions are in milliseconds already: nothing to set here.
  guarded(let_events_through);
}

void mci_play_from(std::int32_t position_ms) {
  guarded([&] {
    if (!medium.music || position_ms < 0 || position_ms > medium.length) return;
    if (position_ms > 0 && position_ms < medium.player_length && !medium.midi.empty()) {
      if (!play_midi_from(position_ms)) return;
    } else if (position_ms < medium.player_length) {
      if (Mix_FadeInMusicPos(medium.music, 1, 0, position_ms / 1000.0) != 0) return;
    } else {
      Mix_HaltMusic();  // inside the closing rest: only the clock runs
    }
    medium.playing = true;
    medium.from = position_ms;
    medium.started = Clock::now();
  });
}

void mci_stop() {
  guarded([] {
    if (medium.music && medium.playing) {
      medium.held = playing_position();
      medium.playing = false;
      Mix_HaltMusic();
    }
  });
}

void mci_close() { guarded(release_medium); }

void mci_release_output() {
  guarded([] {
    // A missing output is looked for again at the next open, too.
    if (audio == Audio::Unavailable) audio = Audio::NotTried;
    if (audio != Audio::Open) return;
    shut_audio();
    audio = Audio::NotTried;
  });
}

std::optional<QString> mci_output_problem() {
  if (audio != Audio::Unavailable) return std::nullopt;
  return QString::fromStdString(audio_problem);
}

std::int32_t mci_position() {
  return guarded_query([] {
    if (!medium.music) return std::int32_t{0};
    return medium.playing ? playing_position() : medium.held;
  });
}

std::int32_t mci_length() {
  return guarded_query([] { return medium.music ? medium.length : std::int32_t{0}; });
}

}  // namespace media

// Sound files of known length made at test time, and a reader for SDL's disk
// audio output (raw signed 16-bit stereo, 44100 frames a second, as the media
// layer opens it).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "midi.h"

namespace soundtest {

constexpr int kRateHz = 44100;
constexpr int kFrameBytes = 4;  // two 16-bit channels

// Notes back to back for `sound_ms` on a General MIDI instrument (0-based
// program, 0 = piano), then a rest until `total_ms` (part of the file's
// length). 120 bpm, 480 ticks a quarter: 1 tick = 1.0417 ms.
inline midi::Song tune(int sound_ms, int total_ms, std::uint8_t program = 0) {
  midi::Song song;
  song.ticks_per_quarter = 480;
  song.tempo_us_per_quarter = 500000;
  const auto ticks = [](int ms) { return static_cast<std::uint32_t>(ms * 480 / 500); };
  midi::Track t;
  t.program = program;
  const std::uint8_t keys[] = {60, 64, 67, 72};
  const std::uint32_t step = ticks(sound_ms) / 4;
  for (std::uint32_t i = 0; i < 4; ++i) t.notes.push_back({i * step, step, keys[i], 110});
  song.tracks.push_back(t);
  song.end_tick = ticks(total_ms);
  return song;
}

inline bool write_bytes(const QString& path, const std::string& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  return f.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
         static_cast<qint64>(bytes.size());
}

// Writes a MIDI file of `tune(sound_ms, total_ms)`; returns its true length
// in ms, or -1.
inline double write_midi(const QString& path, int sound_ms, int total_ms,
                         std::uint8_t program = 0) {
  const midi::Song song = tune(sound_ms, total_ms, program);
  return write_bytes(path, midi::write_smf(song)) ? midi::duration_ms(song) : -1;
}

// A stereo 440 Hz tone of `ms` milliseconds, encoded as MP3 by `lame`
// (without `gapless_tag`, with no Xing/LAME tag that tells its delay and
// padding). Returns an empty text, or what went wrong.
inline QString write_mp3(const QString& path, int ms, bool gapless_tag = true) {
  const int frames = kRateHz / 1000 * ms;
  std::string pcm;
  pcm.reserve(static_cast<size_t>(frames) * kFrameBytes);
  for (int i = 0; i < frames; ++i) {
    const auto v = static_cast<std::int16_t>(
        std::lround(12000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * i / kRateHz)));
    const auto u = static_cast<std::uint16_t>(v);
    for (int ch = 0; ch < 2; ++ch) {
      pcm.push_back(static_cast<char>(u & 0xFF));
      pcm.push_back(static_cast<char>(u >> 8));
    }
  }
  const QString raw = path + QStringLiteral(".raw");
  if (!write_bytes(raw, pcm)) return QStringLiteral("cannot write ") + raw;
  QProcess lame;
  QStringList args{QStringLiteral("--quiet"), QStringLiteral("-r"), QStringLiteral("-s"),
                   QStringLiteral("44.1"), QStringLiteral("--bitwidth"), QStringLiteral("16"),
                   QStringLiteral("--signed"), QStringLiteral("--little-endian"), QStringLiteral("-m"),
                   QStringLiteral("j"), QStringLiteral("-b"), QStringLiteral("128")};
  if (!gapless_tag) args << QStringLiteral("-t");
  lame.start(QStringLiteral("lame"), args << raw << path);
  const bool ran = lame.waitForFinished(30000);
  QFile::remove(raw);
  if (!ran || lame.exitStatus() != QProcess::NormalExit || lame.exitCode() != 0)
    return QStringLiteral("lame (scripts/deps installs it) failed: ") + lame.errorString();
  return {};
}

// Peak level of each 10 ms window (both channels) of a raw output file,
// from byte `from` on.
inline std::vector<int> peaks_of(const QString& raw_file, qint64 from) {
  QFile f(raw_file);
  std::vector<int> peaks;
  if (!f.open(QIODevice::ReadOnly) || !f.seek(from)) return peaks;
  const QByteArray data = f.readAll();
  constexpr int kWindowSamples = kRateHz / 100 * 2;
  const auto* s = reinterpret_cast<const std::int16_t*>(data.constData());
  const qsizetype n = data.size() / 2;
  for (qsizetype start = 0; start + kWindowSamples <= n; start += kWindowSamples) {
    int peak = 0;
    for (qsizetype i = start; i < start + kWindowSamples; ++i)
      peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    peaks.push_back(peak);
  }
  return peaks;
}

// SDL's disk audio output, read while the program runs.
class DiskOutput {
 public:
  // Sends all sound of this process to a file in `dir`. Call before the
  // first media operation.
  static void use(const QString& dir) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", QFile::encodeName(dir + QStringLiteral("/audio.raw")).constData(),
           1);
  }

  // Bytes written so far, at a frame boundary: a mark to read from later.
  static qint64 mark() {
    const qint64 size = QFileInfo(path()).size();
    return size - size % kFrameBytes;
  }

  // Peak level of each 10 ms window written since `from`.
  static std::vector<int> peaks_since(qint64 from) { return peaks_of(path(), from); }

  static QString path() { return QFile::decodeName(std::getenv("SDL_DISKAUDIOFILE")); }
};

// Level above which a window counts as sound.
constexpr int kAudible = 300;

inline int loud_windows(const std::vector<int>& peaks) {
  int n = 0;
  for (int p : peaks) n += p > kAudible;
  return n;
}

// Separate stretches of sound: runs of loud windows with at least
// `gap_windows` quiet windows between them.
inline int sound_bursts(const std::vector<int>& peaks, int gap_windows) {
  int bursts = 0, quiet = gap_windows;
  for (int p : peaks) {
    if (p > kAudible) {
      if (quiet >= gap_windows) ++bursts;
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return bursts;
}

}  // namespace soundtest

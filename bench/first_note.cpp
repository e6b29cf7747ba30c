// Time from a program's first opening of a MIDI tune to its first sounding
// sample: opening the audio output, FluidSynth loading the SoundFont (and,
// for an SF3, decoding the samples it loads), and rendering until the first
// note is heard in the mixed output. Each run is a new process (FluidSynth
// keeps loaded samples for the life of one), started by this program itself.
// The tune is the sample tune (several instruments and drums).
//
// Usage: bench_first_note [RUNS]   with TORMELIN_RUNTIME naming the folder
// that holds the SoundFont as the runtime does (the portable build folder);
// bench_first_note --one MIDI prints one run's milliseconds.
#include <SDL.h>
#include <SDL_mixer.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "mci.h"
#include "tune.h"

namespace {

std::atomic<bool> heard{false};

// Mixed output (signed 16-bit): anything above a whisper is the first note.
void listen(void*, Uint8* stream, int len) {
  const auto* s = reinterpret_cast<const Sint16*>(stream);
  for (int i = 0; i < len / 2; ++i)
    if (std::abs(s[i]) > 300) {
      heard = true;
      return;
    }
}

int one(const char* midi_path) {
  QElapsedTimer clock;
  clock.start();
  media::mci_open(QFile::decodeName(midi_path));
  const qint64 opened = clock.elapsed();
  Mix_SetPostMix(listen, nullptr);
  media::mci_play_from(0);
  while (!heard && clock.elapsed() < 10000) std::this_thread::sleep_for(std::chrono::microseconds(500));
  const qint64 first = clock.elapsed();
  media::mci_close();
  if (!heard) {
    std::fprintf(stderr, "no note within 10 s\n");
    return 1;
  }
  std::printf("%lld %lld\n", static_cast<long long>(opened), static_cast<long long>(first));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 3 && QByteArray(argv[1]) == "--one") return one(argv[2]);

  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  if (qgetenv("TORMELIN_RUNTIME").isEmpty())
    std::fprintf(stderr, "(TORMELIN_RUNTIME unset: the system's SoundFont)\n");
  QTemporaryDir dir;
  const QString tune = dir.filePath(QStringLiteral("tune.mid"));
  QFile f(tune);
  const std::string bytes = midi::write_smf(sample::sample_tune());
  if (!f.open(QIODevice::WriteOnly) ||
      f.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
    return 1;
  f.close();
  std::vector<long long> opened, first;
  for (int i = 0; i < runs; ++i) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one"), tune});
    if (!p.waitForFinished(20000) || p.exitCode() != 0) {
      std::fprintf(stderr, "run %d failed: %s\n", i, p.readAllStandardError().constData());
      return 1;
    }
    long long o = 0, n = 0;
    if (std::sscanf(p.readAllStandardOutput().constData(), "%lld %lld", &o, &n) != 2) return 1;
    opened.push_back(o);
    first.push_back(n);
  }
  std::sort(opened.begin(), opened.end());
  std::sort(first.begin(), first.end());
  std::printf("first note of the sample tune (%d runs): median %lld ms (%lld..%lld), "
              "of which opening the tune %lld ms\n",
              runs, first[first.size() / 2], first.front(), first.back(),
              opened[opened.size() / 2]);
  return 0;
}

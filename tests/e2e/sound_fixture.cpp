// Sound fixtures for the end-to-end run, and a reader of SDL's disk output.
//   sound_fixture make DIR   writes DIR/tune.mid (about a second: notes, then
//                            a rest) and DIR/tone.mp3 (1.2 s)
//   sound_fixture level FILE prints the loud 10 ms windows of a raw output
//                            file and the separate stretches of sound in it
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "sound_fixtures.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "make") == 0) {
    const QString dir = QFile::decodeName(argv[2]);
    if (soundtest::write_midi(dir + QStringLiteral("/tune.mid"), 450, 1050) < 0) return 1;
    const QString err = soundtest::write_mp3(dir + QStringLiteral("/tone.mp3"), 1200);
    if (!err.isEmpty()) {
      std::fprintf(stderr, "%s\n", qPrintable(err));
      return 1;
    }
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "level") == 0) {
    const std::vector<int> peaks = soundtest::peaks_of(QFile::decodeName(argv[2]), 0);
    std::printf("%d %d\n", soundtest::loud_windows(peaks), soundtest::sound_bursts(peaks, 12));
    return 0;
  }
  std::fprintf(stderr, "usage: sound_fixture make DIR | level FILE\n");
  return 2;
}

// tormelin-sample OUTDIR: writes the sample pictures, their hotspot texts
// and a tune, all made by code, into OUTDIR.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>

#include <cstdio>
#include <string>

#include "landscape.h"
#include "midi.h"
#include "tune.h"

namespace {

constexpr int kJpegQuality = 88;

// True only when the file opened and every byte was written; on failure the path goes to stderr
// and false stops the caller's chain.
bool write_bytes(const QString& path, const std::string& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) ||
      f.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
    std::fprintf(stderr, "tormelin-sample: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

// Writes NAME.jpg, then NAME-hotspots.txt; the text file is attempted only after the picture was
// written.
bool write_panorama(const QDir& dir, const char* name, const sample::Panorama& pano) {
  const QString path = dir.filePath(QString::fromLatin1(name) + ".jpg");
  QImageWriter writer(path, "jpeg");
  writer.setQuality(kJpegQuality);
  if (!writer.write(pano.image)) {
    std::fprintf(stderr, "tormelin-sample: cannot write %s: %s\n", qPrintable(path),
                 qPrintable(writer.errorString()));
    return false;
  }
  return write_bytes(dir.filePath(QString::fromLatin1(name) + "-hotspots.txt"), sample::hotspot_text(pano.spots));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Exit code 2 means wrong usage; 1 means a directory or file could not be made.
  if (argc != 2) {
    std::fprintf(stderr, "usage: tormelin-sample OUTDIR\n");
    return 2;
  }
  QDir dir(QString::fromLocal8Bit(argv[1]));
  // mkpath creates OUTDIR with any missing parents and also succeeds when it already exists.
  if (!dir.mkpath(".")) {
    std::fprintf(stderr, "tormelin-sample: cannot create %s\n", argv[1]);
    return 1;
  }
  // The && chain stops at the first failed write, so later files are not written; each size is the
  // one its painter is made for.
  const bool ok = write_panorama(dir, "wide", sample::paint_wide(6000, 900)) &&
                  write_panorama(dir, "tall", sample::paint_tall(900, 5000)) &&
                  write_bytes(dir.filePath("tune.mid"), midi::write_smf(sample::sample_tune()));
  return ok ? 0 : 1;
}

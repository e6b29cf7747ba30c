// The least any viewer built on Qt Widgets needs to show its first frame: a
// maximised window that paints itself in one light colour, nothing more. With
// a JPEG named, the JPEG is decoded beside it from the first moment, on a
// thread of the same lower priority the viewers' early decoding has, so that
// the figure carries the same competition for the processors.
// bench_first_frame times it beside the viewers (bench/run.sh).
//
//   bench_toolkit_floor [JPEG]
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

#include "jpeg_decode.h"

namespace {

class Plain : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

}  // namespace

int main(int argc, char** argv) {
  std::thread decoding;
  if (argc > 1) {
    decoding = std::thread([path = QString::fromLocal8Bit(argv[1])] {
      ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5);
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly))
        return;
      const QByteArray bytes = file.readAll();
      QImage image;
      picture::decode_jpeg(reinterpret_cast<const unsigned char*>(bytes.constData()),
                           static_cast<size_t>(bytes.size()), INT64_MAX, image);
    });
  }
  QApplication app(argc, argv);
  Plain window;
  window.showMaximized();
  const int status = app.exec();
  if (decoding.joinable())
    decoding.join();
  return status;
}

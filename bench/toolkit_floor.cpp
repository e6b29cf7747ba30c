// The least any viewer built on Qt Widgets needs to show its first frame: a
// maximised window that paints itself in one light colour, nothing more. With
// a show named, its picture is decoded beside it from the first moment by the
// viewers' own early decoding, so that the figure carries the same
// competition for the processors.
// bench_first_frame times it beside the viewers (bench/run.sh).
//
//   bench_toolkit_floor [SHOW]
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QWidget>

#include <memory>

#include "early_picture.h"

namespace {

class Plain : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

}  // namespace

int main(int argc, char** argv) {
  const std::shared_ptr<form::EarlyPicture> early =
      argc > 1 ? form::EarlyPicture::start(payload::OwnFile::at(QFile::encodeName(
                     QString::fromLocal8Bit(argv[1]))))
               : nullptr;
  QApplication app(argc, argv);
  Plain window;
  window.showMaximized();
  return app.exec();
}

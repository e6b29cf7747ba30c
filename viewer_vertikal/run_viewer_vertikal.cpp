/*
 * Sets up the Qt application in the Fusion style, starts the tall viewer's window and runs the
 * event loop.
 */
#include "run_viewer_vertikal.h"

#include <QApplication>
#include <QStyleFactory>

#include "frmViewerVertikal.h"

namespace vertikal {

int run_viewer_vertikal(int argc, char** argv) {
  form::return_big_blocks();
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  frmViewerVertikal form(form::system_env());
  // A start-up that ended the program exits with 0 without entering the event loop.
  if (!form.Form_Load())
    return 0;
  return app.exec();
}

}  // namespace vertikal

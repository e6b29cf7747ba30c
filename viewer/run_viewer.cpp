#include "run_viewer.h"

#include <QApplication>
#include <QStyleFactory>

#include "frmViewer.h"

namespace viewer {

int run_viewer(int argc, char** argv) {
  form::return_big_blocks();
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  frmViewer form(system_env());
  if (!form.Form_Load())
    return 0;
  return app.exec();
}

}  // namespace viewer

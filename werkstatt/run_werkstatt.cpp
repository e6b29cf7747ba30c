#include "run_werkstatt.h"

#include <QApplication>
#include <QStyleFactory>

#include "form_support.h"
#include "stubs.h"
#include "werkstatt_window.h"

namespace werkstatt {

int run(int argc, char** argv) {
  form::return_big_blocks();
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setApplicationName(QStringLiteral("Tormelin-Werkstatt"));
  WerkstattWindow window(desktop_env(own_stubs()));
  window.show();
  const QStringList args = QApplication::arguments();
  if (args.size() > 1)
    window.open_file(args.at(1));
  return app.exec();
}

}  // namespace werkstatt

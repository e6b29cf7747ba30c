/*
 * Starts the program. Command-line answers come first, then the application object, its style and
 * German texts, then the main window, which opens any file named on the command line after it is
 * shown.
 */
#include "run_werkstatt.h"

#include <QApplication>
#include <QStyleFactory>

#include "end_signals.h"
#include "form_support.h"
#include "german.h"
#include "stubs.h"
#include "werkstatt_args.h"
#include "werkstatt_window.h"

namespace werkstatt {

int run(int argc, char** argv) {
  QString file;
  // A status of 0 or more ends the program without a window; otherwise `file` holds the path to
  // open, or is empty.
  if (const int status = answer_command(argc, argv, file); status >= 0)
    return status;
  form::return_big_blocks();
  form::guard_start();
  QApplication app(argc, argv);
  form::end_start_guard();
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setApplicationName(QStringLiteral("Tormelin-Werkstatt"));
  speak_german(app);
  WerkstattWindow window(desktop_env(own_stubs()));
  form::close_on_end_signals(&window);
  window.show();
  if (!file.isEmpty())
    window.open_file(file);
  return app.exec();
}

}  // namespace werkstatt

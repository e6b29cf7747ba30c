#include "run_viewer.h"

#include <QApplication>
#include <QStyleFactory>

#include <memory>
#include <utility>

#include "early_picture.h"
#include "end_signals.h"
#include "frmViewer.h"

namespace viewer {

int run_viewer(int argc, char** argv) {
  form::skip_unreachable_session_bus();
  form::return_big_blocks();
  // The picture is decoded on the second processor while the toolkit
  // starts and the window is made.
  std::shared_ptr<form::EarlyPicture> early = form::EarlyPicture::start(payload::own_file());
  form::guard_start();
  QApplication app(argc, argv);
  form::end_start_guard();
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  form::ViewerEnv env = form::system_env();
  env.early = std::move(early);
  frmViewer form(std::move(env));
  form::close_on_end_signals(&form);
  // A start that cannot show its package fails; every other end, a close
  // during start-up included, is a normal one.
  if (!form.Form_Load())
    return form.start_failed() ? 1 : 0;
  return app.exec();
}

}  // namespace viewer

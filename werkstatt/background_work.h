// The window's long work in one place: making a tune, a web page or a
// show, reading a sound. Each runs on a thread of its own while the window
// answers (menus, F1, moving, closing); after half a second its progress
// shows in the status bar beside "Abbrechen".
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace werkstatt {

class BackgroundWork : public QObject {
  Q_OBJECT

 public:
  // How long a work runs before its progress shows.
  static constexpr int kShowAfterMs = 500;

  // What a work is told and tells, from its own thread.
  class Job {
   public:
    bool stopped() const { return stop_.load(); }
    // How far it is, 0 to 1; below 0 when that is not known.
    void progress(double done) { permille_ = done < 0 ? -1 : static_cast<int>(done * 1000); }
    // A step with a name of its own ("Die Seite wird geschrieben…").
    void step(const QString& what);

   private:
    friend class BackgroundWork;
    std::atomic<bool> stop_{false};
    std::atomic<int> permille_{-1};
    std::atomic<int> step_{0};
    QString step_text_;  // read on the window's thread after step_ changed
  };

  // Shows the progress in `text`, `bar` and `cancel` (hidden until a work
  // has run kShowAfterMs); "Abbrechen" stops the work.
  BackgroundWork(QLabel* text, QProgressBar* bar, QPushButton* cancel, QObject* parent);

  // Runs `work` on its own thread and returns when it has ended, the
  // window's events running meanwhile. False when it was asked to stop
  // (the work decides what it leaves: nothing half-written). A second work
  // while one runs is refused (false).
  bool run(const QString& what, const std::function<void(Job&)>& work);
  bool busy() const { return job_ != nullptr; }
  // Asks the running work to stop.
  void cancel();

 signals:
  void busyChanged(bool busy);

 private:
  QLabel* text_;
  QProgressBar* bar_;
  QPushButton* cancel_;
  Job* job_ = nullptr;
};

}  // namespace werkstatt

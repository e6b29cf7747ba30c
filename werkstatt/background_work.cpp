/*
 * Runs one long work on a thread of its own while a nested event loop keeps the window answering.
 * The work reports through a Job: its atomics and its lock-guarded step text are polled by a 100
 * ms timer, which copies them into the label, bar and cancel button. Cancelling only sets a stop
 * flag that the work itself must read.
 */
#include "background_work.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMutex>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <memory>

namespace werkstatt {
namespace {

constexpr int kTickMs = 100;  // how often the progress is looked at
QMutex step_lock;             // guards Job::step_text_

}  // namespace

void BackgroundWork::Job::step(const QString& what) {
  const QMutexLocker lock(&step_lock);
  step_text_ = what;
  ++step_;
}

BackgroundWork::BackgroundWork(QLabel* text, QProgressBar* bar, QPushButton* cancel, QObject* parent)
    : QObject(parent), text_(text), bar_(bar), cancel_(cancel) {
  bar_->hide();
  cancel_->hide();
  connect(cancel_, &QPushButton::clicked, this, &BackgroundWork::cancel);
}

void BackgroundWork::cancel() {
  if (job_)
    job_->stop_ = true;
}

bool BackgroundWork::run(const QString& what, const std::function<void(Job&)>& work) {
  if (job_)
    return false;
  Job job;
  // The Job lives in this frame; job_ points at it only until run returns, and busy() and cancel()
  // test that pointer.
  job_ = &job;
  emit busyChanged(true);
  const QString before = text_->text();
  text_->setText(what);
  QEventLoop loop;
  // Capturing work and job by reference holds because run waits for the thread before leaving.
  std::unique_ptr<QThread> thread(QThread::create([&work, &job] { work(job); }));
  connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
  QElapsedTimer since;
  since.start();
  QTimer tick;
  tick.setInterval(kTickMs);
  int seen_step = 0;
  connect(&tick, &QTimer::timeout, this, [&] {
    // Nothing shows before kShowAfterMs or once a stop was asked, so a short work never flashes
    // the bar.
    if (since.elapsed() < kShowAfterMs || job.stopped())
      return;
    if (const int s = job.step_.load(); s != seen_step) {
      seen_step = s;
      const QMutexLocker lock(&step_lock);
      text_->setText(job.step_text_);
    }
    const int permille = job.permille_.load();
    // A range of 0 to 0 turns the bar into a busy indicator while progress is unknown (permille
    // below 0).
    bar_->setRange(0, permille < 0 ? 0 : 1000);
    if (permille >= 0)
      bar_->setValue(permille);
    bar_->show();
    cancel_->show();
  });
  tick.start();
  thread->start();
  loop.exec();
  thread->wait();
  tick.stop();
  bar_->hide();
  cancel_->hide();
  // The earlier text comes back unless a step text replaced it; after a stop it always comes back.
  if (text_->text() == what || job.stopped())
    text_->setText(before);
  job_ = nullptr;
  emit busyChanged(false);
  return !job.stopped();
}

}  // namespace werkstatt

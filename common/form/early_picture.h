// The package's picture decoded on a thread of its own from the first moment
// of the program: while the toolkit starts, the window is built and the
// package's files are written, the second processor decodes the picture, so
// that it is (mostly) there when the window is. The window checks that the
// picture it reads is the same one, takes the result when it is done, or
// shows a first part and takes the whole when it comes.
#pragma once

#include <QByteArray>
#include <QImage>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "jpeg_decode.h"
#include "payload.h"

namespace form {

class EarlyPicture {
 public:
  // Starts reading the package picture from `file` and decoding it at its
  // own size when it is a JPEG the decoder takes whole (up to
  // picture::kMaxPicturePixels). Never fails: a file without such a
  // picture makes an early picture that has none.
  static std::shared_ptr<EarlyPicture> start(const payload::OwnFile& file);
  // Stops the decoding, waits for the thread.
  ~EarlyPicture();
  EarlyPicture(const EarlyPicture&) = delete;
  EarlyPicture& operator=(const EarlyPicture&) = delete;

  // True when the picture decoded here is the one in the file at `path`
  // (native), which is read to compare (waits for the package to be found,
  // never for the decoding).
  bool holds(const QByteArray& path);
  // The picture file's bytes (a view of the program's file, mapped while
  // this lives); valid once holds() said true.
  std::string_view bytes() const { return bytes_; }
  bool done();
  // How far the decoding has come, 0 to 1 (about).
  double progress() const;
  // The decoded picture, waiting for it; null when it could not be made (or
  // was stopped). Given once: the picture moves out.
  QImage take();
  // `then` runs once the decoding has ended, on the decoding thread (at
  // once, on the caller's, when it has ended already).
  void when_done(std::function<void()> then);
  // Asks the decoding to end as soon as it can (the picture is not needed).
  void stop();
  // The decoding waits while the caller uses the processor for something
  // more urgent (the first part of the picture), and goes on once every
  // pause has been resumed.
  void pause();
  void resume();
  // The decoding pauses (as pause() does) once `rows` rows are decoded.
  void pause_after(int rows);

  // Rows of the picture as it is stored; 0 until the decoding has begun.
  int rows_total() const { return rows_total_.load(); }
  // True when the decoding puts each row in its final place, from the top,
  // as it goes (see first_rows); false until the decoding has begun.
  bool rows_in_place() const { return has_rows_.load(); }
  // The picture's first `rows` rows, sharing the pixels the decoding writes
  // (kept while the result lives), waiting until they are decoded. Null
  // when the rows do not come in place or the decoding ended first (take()
  // then gives the whole, or nothing).
  QImage first_rows(int rows);

 private:
  EarlyPicture() = default;
  void run(QByteArray open_path);
  bool go_on();  // the decoder's question before each row

  std::mutex mutex_;
  std::condition_variable changed_;
  bool read_ = false;  // bytes_ is final
  bool done_ = false;  // image_ is final
  std::string_view bytes_;
  void* map_ = nullptr;  // the program's file, mapped
  size_t map_size_ = 0;
  QImage image_;
  std::function<void()> then_;
  std::atomic<bool> stop_{false};
  std::atomic<int> paused_{0};
  std::atomic<int> rows_{0};        // rows begun (all but the last one decoded)
  std::atomic<int> rows_total_{0};  // rows of the picture as stored
  std::atomic<int> pause_after_{0};  // rows after which to pause, 0: none
  std::atomic<bool> has_rows_{false};
  picture::RowsInPlace rows_in_place_;  // set once, before has_rows_
  std::atomic<int> rows_wanted_{0};  // rows someone waits for
  std::thread thread_;
};

}  // namespace form

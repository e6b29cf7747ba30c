// The early decoding thread.
#include "early_picture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "jpeg_decode.h"
#include "orientation.h"
#include "picture_file.h"

namespace form {
namespace {

// Maps the file at `path` whole; false when it cannot be.
bool map_file(const QByteArray& path, void*& map, size_t& size) {
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat st {};
  // A non-regular or empty file is not mapped, and map keeps what the caller passed. run() passes
  // null, so the result is false.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    size = static_cast<size_t>(st.st_size);
    map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED)
      map = nullptr;
  }
  ::close(fd);
  return map != nullptr;
}

// True when the file at `path` holds exactly `bytes`, read in pieces.
bool file_holds(const QByteArray& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.constData(), "rbe");
  if (!f)
    return false;
  char buffer[1 << 16];
  size_t at = 0;
  bool same = true;
  // The file is read in 64 KiB pieces until a piece runs past bytes or differs. For example, a
  // 70000-byte file reads 65536 then 4464 bytes, ending at 70000.
  while (same) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, f);
    if (n == 0)
      break;
    same = at + n <= bytes.size() && std::memcmp(buffer, bytes.data() + at, n) == 0;
    at += n;
  }
  // A file shorter than bytes leaves the loop with at below bytes.size() and fails here, as does a
  // read error.
  same = same && !std::ferror(f) && at == bytes.size();
  std::fclose(f);
  return same;
}

}  // namespace

std::shared_ptr<EarlyPicture> EarlyPicture::start(const payload::OwnFile& file) {
  std::shared_ptr<EarlyPicture> early(new EarlyPicture);
  // The thread gets a raw pointer: the destructor joins it, so the object outlives the thread.
  early->thread_ = std::thread([e = early.get(), path = file.open_path] { e->run(path); });
  return early;
}

EarlyPicture::~EarlyPicture() {
  // stop() comes first so that a decoder waiting in go_on() on an unresumed pause wakes and ends;
  // the join would wait for it otherwise.
  stop();
  if (thread_.joinable())
    thread_.join();
  if (map_)
    ::munmap(map_, map_size_);
}

void EarlyPicture::run(QByteArray open_path) {
  // The window's start comes first where both want a processor: the window
  // waits for this thread only once it is built.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5);
  void* map = nullptr;
  size_t size = 0;
  std::string_view picture;
  // Only a complete package with a picture gives bytes. Otherwise bytes_ stays empty, which
  // holds() answers with false.
  if (map_file(open_path, map, size)) {
    const payload::PackageParts parts =
        payload::split_package(std::string_view(static_cast<const char*>(map), size));
    if (parts.has_package && parts.complete)
      picture = parts.picture;
  }
  {
    // The bytes are published before decoding begins, so holds() never waits for the decoding.
    // bytes_ points into map_, which only the destructor unmaps.
    std::lock_guard<std::mutex> lock(mutex_);
    map_ = map;
    map_size_ = size;
    bytes_ = picture;
    read_ = true;
  }
  changed_.notify_all();
  QImage image;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes_.data());
  // rows_total_ is set inside the condition: the width when the orientation swaps sides, the
  // height otherwise. Any failed step, a stop before the start, or a result other than Decoded
  // leaves a null image.
  picture::JpegHeader header;
  // bytes_ no longer changes: read without the lock.
  if (picture::read_jpeg_header(data, bytes_.size(), header) &&
      (rows_total_ = picture::swaps_sides(header.orientation) ? header.size.width()
                                                              : header.size.height()) > 0 &&
      !stop_.load() &&
      picture::decode_jpeg(data, bytes_.size(), picture::kMaxPicturePixels * 4, image, nullptr,
                           [this] { return go_on(); },
                           [this](const picture::RowsInPlace& r) {
                             // This is written before has_rows_ is stored, and first_rows() reads
                             // it only after seeing has_rows_ true.
                             rows_in_place_ = r;
                             has_rows_.store(true);
                           }) != picture::JpegResult::Decoded)
    image = QImage();
  std::function<void()> then;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    image_ = std::move(image);
    done_ = true;
    // then_ is taken under the lock that sets done_, so a callback from when_done() runs either
    // here or on its caller's thread, not both.
    then = std::move(then_);
  }
  changed_.notify_all();
  // It runs outside the lock, so the callback may call take() or done().
  if (then)
    then();
}

bool EarlyPicture::holds(const QByteArray& path) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return read_; });
  lock.unlock();  // bytes_ no longer changes
  // An empty bytes_ matches no file, not even an empty one.
  return !bytes_.empty() && file_holds(path, bytes_);
}

bool EarlyPicture::done() {
  std::lock_guard<std::mutex> lock(mutex_);
  return done_;
}

QImage EarlyPicture::take() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return done_; });
  // The image moves out: a second take() gives a null image.
  return std::move(image_);
}

void EarlyPicture::when_done(std::function<void()> then) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A second call before the end replaces the first callback.
    if (!done_) {
      then_ = std::move(then);
      return;
    }
  }
  then();
}

double EarlyPicture::progress() const {
  const int total = rows_total_.load();
  // For example, 300 of 1200 rows begun gives 0.25; before rows_total_ is set, the result is 0.
  return total > 0 ? static_cast<double>(rows_.load()) / total : 0.0;
}

bool EarlyPicture::go_on() {
  const int begun = ++rows_;
  // Every row before this one is final: wake whoever waits for them.
  const int wanted = rows_wanted_.load();
  // With wanted 100, the call beginning the 101st row wakes first_rows().
  if (wanted > 0 && begun > wanted) {
    { std::lock_guard<std::mutex> lock(mutex_); }
    changed_.notify_all();
  }
  int after = pause_after_.load();
  // The exchange turns one request into exactly one pause and resets it to 0. pause_after(50)
  // pauses the call with begun 51, after 50 rows.
  if (after > 0 && begun > after && pause_after_.compare_exchange_strong(after, 0))
    ++paused_;
  if (paused_.load() > 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return paused_.load() <= 0 || stop_.load(); });
  }
  return !stop_.load();
}

void EarlyPicture::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_.store(true);
  }
  changed_.notify_all();
}

// The decoder sees the count at its next go_on().
void EarlyPicture::pause() { ++paused_; }

// Below 1 becomes 1, since 0 means no pause.
void EarlyPicture::pause_after(int rows) { pause_after_.store(std::max(rows, 1)); }

QImage EarlyPicture::first_rows(int rows) {
  // It returns at once when rows are not in place or exceed the stored height.
  if (rows <= 0 || !has_rows_.load() || rows > rows_in_place_.size.height())
    return {};
  std::unique_lock<std::mutex> lock(mutex_);
  rows_wanted_.store(rows);
  changed_.wait(lock, [&] { return done_ || rows_.load() > rows; });
  rows_wanted_.store(0);
  // If the decoding ended first, the result is null; take() gives the whole picture.
  if (done_)
    return {};
  lock.unlock();
  return picture::rows_of(rows_in_place_, rows);
}

void EarlyPicture::resume() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The decrement happens under the lock, so go_on()'s wait cannot miss the notify.
    --paused_;
  }
  changed_.notify_all();
}

}  // namespace form

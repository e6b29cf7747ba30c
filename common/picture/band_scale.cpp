// Smooth scaling row by row into the target's own pixels.
#include "band_scale.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace picture {
namespace {

// Pairs a mapping's address with its length, so that the deleter can unmap exactly what mmap
// returned.
struct Block {
  void* data;
  size_t size;
};

// Unmaps the pages, then frees the Block itself; the shared_ptr deleter in mapped_image calls it
// once the last holder is gone.
void unmap_block(void* p) {
  auto* b = static_cast<Block*>(p);
  ::munmap(b->data, b->size);
  delete b;
}

// QImage's cleanup function: it deletes the heap copy of the shared_ptr that was handed to that
// image, which drops one share of the mapping; the pages go only when no image or `hold` still
// shares it.
void drop_hold(void* p) { delete static_cast<std::shared_ptr<const void>*>(p); }

}  // namespace

// Rows are packed at width * 4 bytes with no padding, and the width cap keeps that byte count
// within 32 bits; e.g. 1000 × 500 gives 4000 bytes per line and 2,000,000 bytes. The anonymous
// mapping starts zero-filled, and the huge-page advice is only a hint whose result is ignored.
QImage mapped_image(QSize size, std::shared_ptr<const void>* hold) {
  if (size.width() <= 0 || size.height() <= 0 || size.width() > INT32_MAX / 4)
    return {};
  const size_t bpl = static_cast<size_t>(size.width()) * 4;
  const size_t bytes = bpl * static_cast<size_t>(size.height());
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED)
    return {};
  ::madvise(p, bytes, MADV_HUGEPAGE);
  // The pointer given to the image is a separate heap copy, so the image and `*hold` each keep the
  // mapping alive independently.
  const std::shared_ptr<const void> mapping(new Block{p, bytes}, [](const void* b) {
    unmap_block(const_cast<void*>(b));
  });
  if (hold)
    *hold = mapping;
  return QImage(static_cast<uchar*>(p), size.width(), size.height(), static_cast<qsizetype>(bpl),
                QImage::Format_RGB32, drop_hold, new std::shared_ptr<const void>(mapping));
}

// Built from a const pointer, so Qt treats the pixels as read-only; the image carries its own copy
// of `hold`.
QImage held_rows(const std::shared_ptr<const void>& hold, const uchar* bits, qsizetype bytes_per_line,
                 int width, int rows) {
  if (!hold || !bits || width <= 0 || rows <= 0)
    return {};
  return QImage(bits, width, rows, bytes_per_line, QImage::Format_RGB32, drop_hold,
                new std::shared_ptr<const void>(hold));
}

// `target` must be positive, since it divides. Shrinking 5 to 2 gives scale 2.5: output 0 takes
// source 0..2 with weights 0.4, 0.4, 0.2, and output 1 takes 2..4 with 0.2, 0.4, 0.4. Growing 2 to
// 4 gives (1, 0), (0.75, 0.25), (0.25, 0.75), then a single weight 1 at the clamped last pixel.
Taps make_taps(int source, int target) {
  Taps t;
  t.first.resize(static_cast<size_t>(target));
  t.count.resize(static_cast<size_t>(target));
  t.offset.resize(static_cast<size_t>(target));
  const double scale = static_cast<double>(source) / target;
  for (int i = 0; i < target; ++i) {
    const size_t k = static_cast<size_t>(i);
    // All outputs share one flat weight vector; this output's weights start here.
    t.offset[k] = static_cast<int>(t.weight.size());
    if (target < source) {
      // The source span [i * scale, (i + 1) * scale), each pixel weighted
      // by how much of it lies inside.
      const double a = i * scale, b = std::min<double>((i + 1) * scale, source);
      const int first = static_cast<int>(std::floor(a));
      const int last = std::min(source - 1, static_cast<int>(std::ceil(b)) - 1);
      t.first[k] = first;
      for (int s = first; s <= last; ++s)
        t.weight.push_back(static_cast<float>((std::min<double>(s + 1, b) - std::max<double>(s, a)) / scale));
    } else {
      // Between the two nearest source pixels, centres aligned.
      const double x = std::clamp((i + 0.5) * scale - 0.5, 0.0, static_cast<double>(source - 1));
      const int first = std::min(static_cast<int>(x), source - 1);
      const double f = x - first;
      t.first[k] = first;
      t.weight.push_back(static_cast<float>(1.0 - f));
      if (first + 1 < source)
        t.weight.push_back(static_cast<float>(f));
    }
    // The count is the number of weights just appended; `most` sizes the vertical ring in
    // BandScaler.
    t.count[k] = static_cast<int>(t.weight.size()) - t.offset[k];
    t.most = std::max(t.most, t.count[k]);
  }
  return t;
}

// Scales to `out`'s stored size, with the whole picture as the part.
BandScaler::BandScaler(QSize source, Orienter& out)
    : BandScaler(source, out.stored(), QRect(QPoint(), out.stored()), out) {}

BandScaler::BandScaler(QSize source, QSize target, QRect part, Orienter& out)
    : source_(source),
      target_(target),
      part_(part),
      out_(out),
      h_(make_taps(source.width(), target_.width())),
      v_(make_taps(source.height(), target_.height())),
      next_out_(part.top()) {
  // One slot per row, v_.most slots, each holding part_.width() pixels as three float channels;
  // source row r goes to slot r % v_.most.
  ring_.resize(static_cast<size_t>(v_.most) * static_cast<size_t>(part_.width()) * 3);
}

void BandScaler::push(const QRgb* row) {
  if (done())
    return;
  // Rows above the part are only counted, so `rows_in_` stays the index of the next source row.
  if (rows_in_ < first_needed()) {
    ++rows_in_;
    return;
  }
  const int pw = part_.width();
  float* out = ring_.data() + static_cast<size_t>(rows_in_ % v_.most) * static_cast<size_t>(pw) * 3;
  for (int x = 0; x < pw; ++x) {
    // The horizontal taps cover the full target width, so the part's column x is looked up at x +
    // part_.left().
    const size_t k = static_cast<size_t>(x + part_.left());
    const QRgb* s = row + h_.first[k];
    const float* w = h_.weight.data() + h_.offset[k];
    float r = 0, g = 0, b = 0;
    for (int j = 0; j < h_.count[k]; ++j) {
      const QRgb p = s[j];
      r += w[j] * static_cast<float>(qRed(p));
      g += w[j] * static_cast<float>(qGreen(p));
      b += w[j] * static_cast<float>(qBlue(p));
    }
    const size_t i = 3 * static_cast<size_t>(x);
    out[i] = r;
    out[i + 1] = g;
    out[i + 2] = b;
  }
  ++rows_in_;
  // Every output row whose source rows are all in.
  while (!done()) {
    const size_t y = static_cast<size_t>(next_out_);
    // Output row y needs source rows up to first + count - 1; it waits until that row has been
    // pushed.
    if (v_.first[y] + v_.count[y] > rows_in_)
      break;
    emit_row(next_out_++);
  }
}

// Vertical pass: a weighted sum of ring rows, written into the row the Orienter hands out and then
// marked done, in that order.
void BandScaler::emit_row(int y) {
  const size_t k = static_cast<size_t>(y);
  const int tw = part_.width();
  QRgb* dst = out_.next_row();
  const float* w = v_.weight.data() + v_.offset[k];
  const size_t stride = static_cast<size_t>(tw) * 3;
  std::vector<float>& acc = acc_;
  acc.assign(stride, 0.0f);
  for (int j = 0; j < v_.count[k]; ++j) {
    const float* src = ring_.data() + static_cast<size_t>((v_.first[k] + j) % v_.most) * stride;
    for (size_t i = 0; i < stride; ++i)
      acc[i] += w[j] * src[i];
  }
  // Rounds and clamps, e.g. 127.6 becomes 128 and -3 becomes 0; qRgb sets alpha to 255.
  auto channel = [](float v) { return static_cast<int>(std::clamp(v + 0.5f, 0.0f, 255.0f)); };
  for (int x = 0; x < tw; ++x) {
    const size_t i = 3 * static_cast<size_t>(x);
    dst[x] = qRgb(channel(acc[i]), channel(acc[i + 1]), channel(acc[i + 2]));
  }
  out_.row_done();
}

namespace {

// `part` of `source` scaled to `size`, into `out` (the part's size).
bool scale_into(const QImage& source, QSize size, QRect part, QImage& out,
                const std::function<bool()>& go_on) {
  // ARGB32 is used as it is, since only its colour channels are read.
  const QImage rgb = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                         ? source
                         : source.convertToFormat(QImage::Format_RGB32);
  Orienter upright(out, kUpright);
  BandScaler scaler(rgb.size(), size, part, upright);
  // Rows above the part go by uncounted in the scaler.
  for (int y = 0; y < rgb.height() && !scaler.done(); ++y) {
    if (go_on && !go_on())
      return false;
    scaler.push(reinterpret_cast<const QRgb*>(rgb.constScanLine(y)));
  }
  upright.finish();
  return true;
}

}  // namespace

QImage scaled_copy(const QImage& source, QSize size, const std::function<bool()>& go_on) {
  if (source.isNull())
    return {};
  QImage out = mapped_image(size);
  if (out.isNull() || !scale_into(source, size, QRect(QPoint(), size), out, go_on))
    return {};
  return out;
}

QImage scaled_part(const QImage& source, QSize size, QRect part) {
  // The part is clipped to the scaled picture's bounds first.
  part &= QRect(QPoint(), size);
  if (source.isNull() || part.isEmpty())
    return {};
  QImage out = mapped_image(part.size());
  if (out.isNull())
    return {};
  // The part's upper half on a second thread, into the same pixels: it is
  // what a window waits for.
  const int half = part.height() / 2;
  // With fewer than 64 rows in each half, no helper thread is started.
  if (half < 64)
    return scale_into(source, size, part, out, {}) ? out : QImage();
  const qsizetype bpl = out.bytesPerLine();
  // Both halves are views into `out`'s own buffer with its line length, so each thread writes
  // disjoint rows and nothing is copied.
  QImage top(out.bits(), part.width(), half, bpl, out.format());
  QImage bottom(out.bits() + bpl * half, part.width(), part.height() - half, bpl, out.format());
  bool top_done = false;
  // Captures by reference; `top_done` is read only after join().
  std::thread helper([&] {
    top_done = scale_into(source, size, QRect(part.x(), part.y(), part.width(), half), top, {});
  });
  const bool bottom_done = scale_into(source, size, part.adjusted(0, half, 0, 0), bottom, {});
  helper.join();
  return top_done && bottom_done ? out : QImage();
}

}  // namespace picture

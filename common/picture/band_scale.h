// Smooth scaling of a picture that arrives row by row, written straight into
// the target's pixels: only a few rows of the source are held at a time, so
// a copy can be made while the source is still being decoded.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include "orientation.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace picture {

// Weights of one axis: output index i takes the source indices first[i] ..
// first[i] + count[i] - 1 with the weights from offset[i] on. Area averaging
// when shrinking, linear interpolation when growing (what smooth scaling
// does in Qt).
struct Taps {
  std::vector<int> first, count, offset;
  std::vector<float> weight;
  int most = 0;  // largest count
};
Taps make_taps(int source, int target);

// Takes the source's rows (32-bit RGB) in order and hands the rows of the
// scaled picture (at `out`'s stored size) to `out` as they are complete.
// With `part`, only that rectangle of the picture scaled to `target` is made
// (out's stored size is the part's), pixel for pixel the same.
class BandScaler {
 public:
  BandScaler(QSize source, Orienter& out);
  BandScaler(QSize source, QSize target, QRect part, Orienter& out);
  // The next source row, `source.width()` pixels.
  void push(const QRgb* row);
  bool done() const { return next_out_ > part_.bottom(); }
  // The first source row the part needs: rows pushed before it are only
  // counted.
  int first_needed() const { return v_.first[static_cast<size_t>(part_.top())]; }

 private:
  void emit_row(int y);

  QSize source_;
  QSize target_;
  QRect part_;
  Orienter& out_;
  Taps h_, v_;
  std::vector<float> ring_;  // the last v_.most rows, scaled across already
  std::vector<float> acc_;   // one output row being summed
  int rows_in_ = 0;
  int next_out_ = 0;
};

// `source` at `size`, smooth, into a new picture whose pixels have a mapping
// of their own. An empty picture when the memory cannot be had, or when
// `go_on` (asked before each row) says no.
QImage scaled_copy(const QImage& source, QSize size, const std::function<bool()>& go_on = {});

// The rectangle `part` of scaled_copy(source, size), made alone (from the
// source rows it needs only). Empty when it cannot be made.
QImage scaled_part(const QImage& source, QSize size, QRect part);

// A new 32-bit RGB picture whose pixels live in a mapping of their own (given
// back to the system when the picture goes); empty when refused. With
// `hold`, the mapping also stays while `*hold` (or a copy of it) lives.
QImage mapped_image(QSize size, std::shared_ptr<const void>* hold = nullptr);
// A read-only picture of the first `rows` rows at `bits` (pixels of a
// mapped_image kept by `hold`), which keeps the mapping while it lives.
QImage held_rows(const std::shared_ptr<const void>& hold, const uchar* bits, qsizetype bytes_per_line,
                 int width, int rows);

}  // namespace picture

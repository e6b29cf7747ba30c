// The JPEG decoder on libjpeg-turbo: at the picture's own size, or straight to another.
#include "jpeg_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "band_scale.h"
#include "jpeg_error.h"
#include "colour.h"
#include "orientation.h"

namespace picture {
namespace {

constexpr int kBandRows = 16;

// A decompressor whose every libjpeg call goes through `call`: libjpeg's
// errors jump back into call's own frame, which holds nothing that needs a
// destructor, and come out as false. The rest of the code is plain C++.
class Decompressor {
 public:
  Decompressor() {
    use_jpeg_errors(cinfo_, err_);
    created_ = call([](j_decompress_ptr c) { jpeg_create_decompress(c); });
  }
  ~Decompressor() {
    if (created_)
      jpeg_destroy_decompress(&cinfo_);
  }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  template <class F>
  bool call(F f) {
    if (setjmp(err_.jump))
      return false;
    f(&cinfo_);
    return true;
  }
  bool ok() const { return created_; }
  // Part of the picture is missing from the data. A progressive or
  // arithmetic-coded picture tells it only by the file's early end: one
  // that lacks only its end marker counts as cut short too.
  bool data_missing() const {
    return err_.segment_ended ||
           (err_.file_ended && (cinfo_.progressive_mode || cinfo_.arith_code));
  }
  jpeg_decompress_struct& info() { return cinfo_; }

 private:
  jpeg_decompress_struct cinfo_{};
  JpegErrors err_{};
  bool created_ = false;
};

// How the rows of a JPEG become the picture's pixels.
struct Plan {
  bool cmyk = false;      // rows come as CMYK, made RGB here
  bool inverted = false;  // CMYK stored inverted (Adobe)
  int orientation = kUpright;
  std::unique_ptr<SrgbConverter> to_srgb;  // a colour profile other than sRGB

  // Stored rows as they come from the decoder, made 32-bit sRGB in place.
  void colour(QRgb* row, int n) const {
    if (cmyk)
      cmyk_to_rgb(row, n, inverted);
    if (to_srgb)
      to_srgb->convert(row, n);
  }
};

// A thread that runs jobs in the order they come, beside the decoding: a
// profile's conversion then costs about nothing where a second processor
// is free.
class Helper {
 public:
  Helper() : thread_([this] { work(); }) {}
  // Runs what is still queued, then ends.
  ~Helper() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  void run(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
  }
  // Waits until every job so far is done.
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
  }

 private:
  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (jobs_.empty())
        return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      busy_ = true;
      lock.unlock();
      job();
      lock.lock();
      busy_ = false;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;  // last: starts once the rest is there
};

// Reads the header with the markers that tell orientation and colour
// profile, and sets the output colour space. False for a file that is no
// JPEG the decoder handles.
bool read_header(Decompressor& d, Plan& plan, bool with_profile) {
  if (!d.ok())
    return false;
  const bool read = d.call([](j_decompress_ptr c) {
    jpeg_save_markers(c, JPEG_APP0 + 1, 0xFFFF);  // EXIF
    jpeg_save_markers(c, JPEG_APP0 + 2, 0xFFFF);  // ICC profile
    jpeg_read_header(c, TRUE);
  });
  if (!read)
    return false;
  jpeg_decompress_struct& c = d.info();
  switch (c.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
      c.out_color_space = JCS_EXT_BGRA;  // the byte order of QImage::Format_RGB32, alpha 0xFF
      break;
    case JCS_CMYK:
    case JCS_YCCK:  // libjpeg makes YCCK CMYK
      c.out_color_space = JCS_CMYK;
      plan.cmyk = true;
      plan.inverted = c.saw_Adobe_marker;
      break;
    default:
      return false;
  }
  for (jpeg_saved_marker_ptr m = c.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && (plan.orientation = exif_orientation(m->data, m->data_length)) != kUpright)
      break;
  // Profiles of three-colour pictures only: print and grey profiles are not
  // ones to convert from.
  if (with_profile && c.num_components == 3) {
    JOCTET* icc = nullptr;
    unsigned int length = 0;
    if (d.call([&](j_decompress_ptr p) { jpeg_read_icc_profile(p, &icc, &length); }) && icc) {
      plan.to_srgb = SrgbConverter::from_icc(
          QByteArray(reinterpret_cast<const char*>(icc), static_cast<qsizetype>(length)));
    }
    std::free(icc);
  }
  return true;
}

bool start(Decompressor& d) {
  return d.call([](j_decompress_ptr c) { jpeg_start_decompress(c); });
}

bool read_rows(Decompressor& d, JSAMPROW* rows, int n, JDIMENSION& got) {
  return d.call([&](j_decompress_ptr c) { got = jpeg_read_scanlines(c, rows, static_cast<JDIMENSION>(n)); });
}

bool finish(Decompressor& d) {
  return d.call([](j_decompress_ptr c) { jpeg_finish_decompress(c); });
}

// Decodes the JPEG that `attach` hands to the decompressor at its own size,
// turned as its orientation says, into a picture with pixels of its own
// mapping: only that picture and one band of rows are ever held.
template <class Attach>
JpegResult decode_own_size(Attach attach, std::int64_t max_bytes, QImage& out, bool* cut_short,
                           const std::function<bool()>& go_on = {},
                           const std::function<void(const RowsInPlace&)>& rows_in_place = {}) {
  const auto stopped = [&go_on] { return go_on && !go_on(); };
  Decompressor d;
  Plan plan;
  if (!d.ok() || !d.call(attach) || !read_header(d, plan, true) ||
      !d.call([](j_decompress_ptr c) { jpeg_calc_output_dimensions(c); }))
    return JpegResult::NotHandled;
  jpeg_decompress_struct& c = d.info();
  // Refused from the header, before the decoder allocates anything.
  const std::int64_t w = c.output_width, h = c.output_height;
  if (w <= 0 || h <= 0 || w > INT32_MAX / 4 || h > INT32_MAX / 4 || w * 4 * h > max_bytes)
    return JpegResult::TooLarge;
  if (!start(d))
    return JpegResult::NotHandled;
  const QSize stored(static_cast<int>(w), static_cast<int>(h));
  // Rows go straight to their place from the top when the picture is
  // upright or mirrored and no profile converts them later.
  const bool in_place = rows_in_place && !plan.to_srgb && (plan.orientation == kUpright || plan.orientation == 2);
  std::shared_ptr<const void> hold;
  QImage target = mapped_image(oriented_size(stored, plan.orientation), in_place ? &hold : nullptr);
  if (target.isNull())
    return JpegResult::NotHandled;
  if (in_place)
    rows_in_place(RowsInPlace{std::move(hold), target.constBits(), target.bytesPerLine(), target.size()});
  Orienter place(target, plan.orientation);
  const int width = stored.width();
  if (!plan.to_srgb || !swaps_sides(plan.orientation)) {
    // Rows decode one at a time into the picture. A colour profile's
    // conversion runs on the helper, a band of rows at a time, in their
    // place (the picture is not turned sideways then); other colour work is
    // done at once, before the row is placed.
    std::optional<Helper> helper;
    if (plan.to_srgb)
      helper.emplace();
    std::vector<QRgb*> done;
    while (c.output_scanline < c.output_height) {
      if (stopped())
        return JpegResult::NotHandled;  // the helper's jobs end with it, before the rows go
      QRgb* row = place.next_row();
      JSAMPROW sample = reinterpret_cast<JSAMPROW>(row);
      JDIMENSION got = 0;
      if (!read_rows(d, &sample, 1, got))
        return JpegResult::NotHandled;
      if (!helper)
        plan.colour(row, width);
      place.row_done();
      if (!helper)
        continue;
      done.push_back(row);
      if (done.size() < kBandRows && c.output_scanline < c.output_height)
        continue;
      helper->run([&plan, width, rows = std::move(done)] {
        for (QRgb* r : rows)
          plan.colour(r, width);
      });
      done.clear();
    }
    if (helper)
      helper->wait();
  } else {
    // Turned pictures: bands decode here, the helper converts and places them.
    constexpr int kBands = 4;
    std::vector<QRgb> bands(static_cast<size_t>(width) * kBandRows * kBands);
    std::counting_semaphore<kBands> free_bands(kBands);
    Helper helper;
    JSAMPROW rows[kBandRows];
    for (int band = 0; c.output_scanline < c.output_height; band = (band + 1) % kBands) {
      if (stopped())
        return JpegResult::NotHandled;
      free_bands.acquire();
      QRgb* first = bands.data() + static_cast<size_t>(width) * kBandRows * static_cast<size_t>(band);
      for (int i = 0; i < kBandRows; ++i)
        rows[i] = reinterpret_cast<JSAMPROW>(first + static_cast<size_t>(width) * static_cast<size_t>(i));
      JDIMENSION got = 0;
      if (!read_rows(d, rows, kBandRows, got))
        return JpegResult::NotHandled;
      helper.run([&plan, &place, &free_bands, first, width, got] {
        for (JDIMENSION i = 0; i < got; ++i) {
          QRgb* row = first + static_cast<size_t>(width) * i;
          plan.colour(row, width);
          std::copy_n(row, width, place.next_row());
          place.row_done();
        }
        free_bands.release();
      });
    }
    helper.wait();
  }
  place.finish();
  // Missing data noticed only after the last row (a file without its end
  // marker) left nothing out.
  const bool missing = d.data_missing();
  if (!finish(d))
    return JpegResult::NotHandled;
  if (cut_short)
    *cut_short = missing;
  out = std::move(target);
  return JpegResult::Decoded;
}

bool has_jpeg_start(const unsigned char* data, size_t size) {
  return size >= 4 && data[0] == 0xFF && data[1] == 0xD8;
}

// Size and orientation from the header of the JPEG that `attach` hands to
// the decompressor.
template <class Attach>
bool header_of(Attach attach, JpegHeader& out) {
  Decompressor d;
  Plan plan;
  if (!d.ok() || !d.call(attach) || !read_header(d, plan, false))
    return false;
  const jpeg_decompress_struct& c = d.info();
  out.orientation = plan.orientation;
  out.cmyk = plan.cmyk;
  out.arithmetic = c.arith_code;
  for (jpeg_saved_marker_ptr m = c.marker_list; m && !out.profile; m = m->next)
    out.profile = m->marker == JPEG_APP0 + 2 && m->data_length >= 12 &&
                  std::memcmp(m->data, "ICC_PROFILE", 12) == 0;
  out.size = oriented_size(QSize(static_cast<int>(d.info().image_width), static_cast<int>(d.info().image_height)),
                           plan.orientation);
  return true;
}

}  // namespace

QImage rows_of(const RowsInPlace& where, int rows) {
  return picture::held_rows(where.hold, where.bits, where.bytes_per_line, where.size.width(),
                            std::min(rows, where.size.height()));
}

bool read_jpeg_header(const unsigned char* data, size_t size, JpegHeader& out) {
  return has_jpeg_start(data, size) && header_of(
      [&](j_decompress_ptr c) { jpeg_mem_src(c, data, static_cast<unsigned long>(size)); }, out);
}

bool read_jpeg_header_file(std::FILE* file, JpegHeader& out) {
  unsigned char magic[2] = {};
  if (std::fread(magic, 1, 2, file) != 2 || magic[0] != 0xFF || magic[1] != 0xD8)
    return false;
  std::rewind(file);
  return header_of([&](j_decompress_ptr c) { jpeg_stdio_src(c, file); }, out);
}

JpegResult decode_jpeg(const unsigned char* data, size_t size, std::int64_t max_bytes,
                       QImage& out, bool* cut_short, const std::function<bool()>& go_on,
                       const std::function<void(const RowsInPlace&)>& rows_in_place) {
  if (!has_jpeg_start(data, size))
    return JpegResult::NotHandled;
  return decode_own_size(
      [&](j_decompress_ptr c) { jpeg_mem_src(c, data, static_cast<unsigned long>(size)); },
      max_bytes, out, cut_short, go_on, rows_in_place);
}

JpegResult decode_jpeg_file(std::FILE* file, std::int64_t max_bytes, QImage& out) {
  unsigned char magic[2] = {};
  if (std::fread(magic, 1, 2, file) != 2 || magic[0] != 0xFF || magic[1] != 0xD8)
    return JpegResult::NotHandled;
  std::rewind(file);
  return decode_own_size([&](j_decompress_ptr c) { jpeg_stdio_src(c, file); }, max_bytes, out,
                         nullptr);
}

QImage decode_jpeg_at(const unsigned char* data, size_t size, QSize target_size) {
  if (!has_jpeg_start(data, size) || target_size.isEmpty())
    return {};
  Decompressor d;
  Plan plan;
  if (!d.ok() ||
      !d.call([&](j_decompress_ptr c) { jpeg_mem_src(c, data, static_cast<unsigned long>(size)); }) ||
      !read_header(d, plan, true))
    return {};
  QImage out = mapped_image(target_size);
  if (out.isNull())
    return {};
  Orienter place(out, plan.orientation);
  const QSize want = place.stored();  // the target as the picture is stored
  jpeg_decompress_struct& c = d.info();
  // The decoder's own scaling: the smallest eighth that is not below the
  // target in either direction (up to twice the size).
  const double need = std::max(static_cast<double>(want.width()) / c.image_width,
                               static_cast<double>(want.height()) / c.image_height);
  unsigned num = 1;
  while (num < 16 && num < need * 8 - 1e-9)
    ++num;
  c.scale_num = num;
  c.scale_denom = 8;
  if (!d.call([](j_decompress_ptr p) { jpeg_calc_output_dimensions(p); }) || !start(d))
    return {};
  const QSize decoded(static_cast<int>(c.output_width), static_cast<int>(c.output_height));
  if (decoded == want) {
    // Exactly the size asked for: straight into the picture.
    while (c.output_scanline < c.output_height) {
      QRgb* row = place.next_row();
      JSAMPROW sample = reinterpret_cast<JSAMPROW>(row);
      JDIMENSION got = 0;
      if (!read_rows(d, &sample, 1, got))
        return {};
      plan.colour(row, decoded.width());
      place.row_done();
    }
  } else {
    BandScaler scaler(decoded, place);
    const size_t per_row = static_cast<size_t>(decoded.width());
    std::vector<QRgb> band(per_row * kBandRows);
    JSAMPROW rows[kBandRows];
    for (int i = 0; i < kBandRows; ++i)
      rows[i] = reinterpret_cast<JSAMPROW>(band.data() + per_row * static_cast<size_t>(i));
    while (c.output_scanline < c.output_height) {
      JDIMENSION n = 0;
      if (!read_rows(d, rows, kBandRows, n))
        return {};
      for (JDIMENSION i = 0; i < n; ++i) {
        auto* row = reinterpret_cast<QRgb*>(rows[i]);
        plan.colour(row, decoded.width());
        scaler.push(row);
      }
    }
  }
  place.finish();
  if (!finish(d))
    return {};
  return out;
}

namespace {

// Where the rectangle `shown` of a picture seen turned by EXIF
// `orientation` lies in its stored pixels (`stored`: the stored size).
QRect stored_rect(QRect shown, QSize stored, int orientation) {
  const int w = stored.width(), h = stored.height();
  const int x0 = shown.left(), x1 = shown.right() + 1, y0 = shown.top(), y1 = shown.bottom() + 1;
  switch (orientation) {
    case 2: return QRect(QPoint(w - x1, y0), QPoint(w - x0 - 1, y1 - 1));
    case 3: return QRect(QPoint(w - x1, h - y1), QPoint(w - x0 - 1, h - y0 - 1));
    case 4: return QRect(QPoint(x0, h - y1), QPoint(x1 - 1, h - y0 - 1));
    case 5: return QRect(QPoint(y0, x0), QPoint(y1 - 1, x1 - 1));
    case 6: return QRect(QPoint(y0, h - x1), QPoint(y1 - 1, h - x0 - 1));
    case 7: return QRect(QPoint(w - y1, h - x1), QPoint(w - y0 - 1, h - x0 - 1));
    case 8: return QRect(QPoint(w - y1, x0), QPoint(w - y0 - 1, x1 - 1));
    default: return shown;
  }
}

}  // namespace

QImage decode_jpeg_part(const unsigned char* data, size_t size, QRect part) {
  if (!has_jpeg_start(data, size))
    return {};
  Decompressor d;
  Plan plan;
  if (!d.ok() ||
      !d.call([&](j_decompress_ptr c) { jpeg_mem_src(c, data, static_cast<unsigned long>(size)); }) ||
      !read_header(d, plan, true) ||
      !d.call([](j_decompress_ptr c) { jpeg_calc_output_dimensions(c); }))
    return {};
  jpeg_decompress_struct& c = d.info();
  const QSize stored(static_cast<int>(c.output_width), static_cast<int>(c.output_height));
  if (stored.isEmpty())
    return {};
  part &= QRect(QPoint(), oriented_size(stored, plan.orientation));
  if (part.isEmpty() || std::int64_t{part.width()} * part.height() > kMaxPartPixels)
    return {};
  const QRect want = stored_rect(part, stored, plan.orientation);
  // A margin around the part is decoded and left out again, so that the
  // decoder's smoothing at the part's edges sees the same neighbours as in
  // the whole picture: the part's pixels are the whole picture's.
  constexpr int kMargin = 32;
  const int first_row = std::max(0, want.top() - kMargin);
  JDIMENSION x = static_cast<JDIMENSION>(std::max(0, want.left() - kMargin));
  JDIMENSION width = static_cast<JDIMENSION>(std::min(stored.width(), want.right() + 1 + kMargin)) - x;
  if (!start(d) || !d.call([&](j_decompress_ptr p) {
        if (width < p->output_width)
          jpeg_crop_scanline(p, &x, &width);  // widened to whole blocks
        if (first_row > 0)
          jpeg_skip_scanlines(p, static_cast<JDIMENSION>(first_row));
      }))
    return {};
  QImage out = mapped_image(part.size());
  if (out.isNull() || static_cast<int>(c.output_scanline) != first_row ||
      static_cast<int>(x) > want.left() || static_cast<int>(x + width) <= want.right())
    return {};
  Orienter place(out, plan.orientation);
  std::vector<QRgb> row(static_cast<size_t>(c.output_width));
  JSAMPROW sample = reinterpret_cast<JSAMPROW>(row.data());
  const int from = want.left() - static_cast<int>(x);
  while (static_cast<int>(c.output_scanline) <= want.bottom()) {
    const int y = static_cast<int>(c.output_scanline);
    JDIMENSION got = 0;
    if (!read_rows(d, &sample, 1, got) || got != 1)
      return {};
    if (y < want.top())
      continue;
    QRgb* first = row.data() + from;
    plan.colour(first, want.width());
    std::copy_n(first, want.width(), place.next_row());
    place.row_done();
  }
  place.finish();
  // The rest of the picture is not needed: the decompressor is dropped
  // without reading on.
  return out;
}

QImage first_look(const unsigned char* data, size_t size, QSize shown, QRect part) {
  JpegHeader header;
  if (!read_jpeg_header(data, size, header) || shown.isEmpty())
    return {};
  part &= QRect(QPoint(), shown);
  if (part.isEmpty())
    return {};
  if (shown == header.size)
    return decode_jpeg_part(data, size, part);
  QImage whole = decode_jpeg_at(data, size, shown);
  return part == whole.rect() || whole.isNull() ? whole : whole.copy(part);
}

}  // namespace picture

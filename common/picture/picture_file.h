// Reading a picture file (BMP, GIF, JPEG or PNG, told apart by content), and
// the unscaled picture from which every other size is made.
#pragma once

#include <QByteArray>
#include <QImageReader>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <utility>

namespace picture {

// The largest picture read, in pixels (1 GB of 32-bit pixels): stitched
// panoramas of 200 megapixels open, and a file that claims more is refused
// from its header, before anything is allocated.
inline constexpr std::int64_t kMaxPicturePixels = 250000000;

// The unscaled picture, kept so that a picture of any size can be made from
// it: its pixels (shared with the window while it shows that size), or, for
// a JPEG read straight at another size, its file's bytes, decoded anew
// straight to each size.
class Unscaled {
 public:
  QSize size() const { return size_; }
  bool can_scale() const { return !jpeg_.isEmpty() || !pixels_.isNull(); }
  // The picture at `size`, scaled smoothly; at its own size the picture
  // itself. Empty when it cannot be made (no memory, nothing kept).
  QPixmap at(QSize size) const;
  // The unscaled picture of a JPEG of `size` whose file holds `jpeg`
  // (empty: only the size is kept, until keep_pixels or for a picture
  // never resized).
  static Unscaled of_jpeg(QSize size, QByteArray jpeg) {
    Unscaled u;
    u.size_ = size;
    u.jpeg_ = std::move(jpeg);
    return u;
  }
  // The picture at its own size, to make other sizes from (its file's
  // bytes are let go of then).
  void keep_pixels(const QPixmap& own) {
    if (own.size() != size_)
      return;
    pixels_ = own;
    jpeg_.clear();
  }
  bool has_pixels() const { return !pixels_.isNull(); }
  // The picture at its own size, shared (for making a size on another
  // thread); null when only the file's bytes are kept.
  QImage pixels() const { return pixels_.toImage(); }
  // The rectangle `part` of at(size), made alone from the kept pixels;
  // empty without them.
  QImage part_at(QSize size, QRect part) const;
  // Lets go of everything but the size (for a picture never resized).
  void forget() {
    jpeg_.clear();
    pixels_ = QPixmap();
  }

 private:
  friend struct PictureRead read_picture(const QByteArray& path, std::int64_t keep_pixels,
                                         const std::function<QSize(QSize)>& shown);
  QSize size_;
  QByteArray jpeg_;
  QPixmap pixels_;
};

struct PictureRead {
  QPixmap picture;    // at its own size; empty when the file cannot be read
  Unscaled unscaled;  // kept for other sizes up to `keep_pixels` pixels
};

// Reads a BMP, GIF, JPEG (or PNG) file (native path) by its content. A picture of more
// than kMaxPicturePixels, or one whose pixels cannot be had, or a broken
// file gives an empty picture. `shown`, when given, tells from the picture's
// own size the size to show it at: `picture` then has that size, a JPEG
// decoded straight to it.
PictureRead read_picture(const QByteArray& path, std::int64_t keep_pixels,
                         const std::function<QSize(QSize)>& shown = {});

// The size a picture file's header gives, as the picture is seen (a JPEG's
// orientation applied); invalid when there is none.
QSize picture_file_size(const QByteArray& path);

// The size that Qt's reader tells from a header, as the picture is read.
QSize reader_size(QImageReader& reader);

// True for a PNG (read from the device's position) whose chunks before the
// pixels hold an ICC profile.
bool png_has_profile(QIODevice& device);

// A picture Qt has read made as the viewers show it: 32-bit RGB, its colour
// profile converted to sRGB when `convert_profile`, transparency over black.
void as_shown(QImage& image, bool convert_profile);

// Only the picture at its own size.
inline QPixmap load_picture(const QByteArray& path) { return read_picture(path, 0).picture; }

}  // namespace picture

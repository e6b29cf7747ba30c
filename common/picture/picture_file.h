// Reading a picture file (BMP, GIF, JPEG or PNG, told apart by content), and
// the unscaled picture from which every other size is made.
#pragma once

#include <QByteArray>
#include <QImageReader>
#include <QPixmap>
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
// it without holding a second full-size picture: a JPEG as its file's bytes,
// decoded anew straight to each size; other formats as their pixels.
class Unscaled {
 public:
  QSize size() const { return size_; }
  bool can_scale() const { return !jpeg_.isEmpty() || !pixels_.isNull(); }
  // The picture at `size`, scaled smoothly; at its own size the picture
  // itself. Empty when it cannot be made (no memory, nothing kept).
  QPixmap at(QSize size) const;
  // The unscaled picture of a JPEG of `size` whose file holds `jpeg`
  // (empty: only the size is kept, for a picture never resized).
  static Unscaled of_jpeg(QSize size, QByteArray jpeg) {
    Unscaled u;
    u.size_ = size;
    u.jpeg_ = std::move(jpeg);
    return u;
  }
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

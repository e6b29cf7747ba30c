// Reading picture files, and the unscaled picture that makes every size.
#include "picture_file.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "band_scale.h"
#include "colour.h"
#include "jpeg_decode.h"

namespace picture {
namespace {

constexpr std::int64_t kMaxBytes = kMaxPicturePixels * 4;

// Opened by its bytes: a name need not be text.
bool open_native(QFile& file, const QByteArray& path) {
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    return true;
  ::close(fd);
  return false;
}

// A JPEG through our decoder: Decoded, TooLarge or NotHandled.
JpegResult read_jpeg(const QByteArray& path, QImage& out) {
  std::FILE* f = std::fopen(path.constData(), "rbe");
  if (!f)
    return JpegResult::NotHandled;
  const JpegResult r = decode_jpeg_file(f, kMaxBytes, out);
  std::fclose(f);
  return r;
}

// A reader on the file at path that tells the format by the content.
bool open_reader(QFile& file, QImageReader& reader, const QByteArray& path) {
  if (!open_native(file, path))
    return false;
  reader.setDevice(&file);
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(true);
  return true;
}

}  // namespace

bool png_has_profile(QIODevice& device) {
  static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (device.read(8) != QByteArray(kSignature, 8))
    return false;
  for (int chunks = 0; chunks < 1000; ++chunks) {
    const QByteArray head = device.read(8);
    if (head.size() != 8)
      return false;
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    const qint64 length = qint64{h[0]} << 24 | h[1] << 16 | h[2] << 8 | h[3];
    const QByteArray type = head.mid(4);
    if (type == "iCCP")
      return true;
    if (type == "IDAT" || type == "IEND" || !device.seek(device.pos() + length + 4))
      return false;
  }
  return false;
}

namespace {

// Other formats through Qt, allowed as much memory as the picture's own size
// needs (Qt's default limit refuses anything above 128 MB). A PNG's colour
// profile is converted to sRGB, and what is transparent shows over black.
QImage read_other(const QByteArray& path) {
  QFile file;
  QImageReader reader;
  if (!open_reader(file, reader, path))
    return {};
  const QSize size = reader_size(reader);
  if (!size.isValid() || std::int64_t{size.width()} * size.height() > kMaxPicturePixels)
    return {};
  const std::int64_t mb = std::int64_t{size.width()} * size.height() * 4 / (1 << 20) + 1;
  QImageReader::setAllocationLimit(static_cast<int>(std::max<std::int64_t>(mb, 128)));
  const bool png = reader.format() == "png";
  QImage img = reader.read();
  if (img.isNull())
    return {};
  QFile again;
  as_shown(img, png && img.colorSpace().isValid() && open_native(again, path) && png_has_profile(again));
  return img;
}

}  // namespace

void as_shown(QImage& img, bool convert_profile) {
  if (img.isNull())
    return;
  // 32 bits a pixel, as the screen and the scaling take it; in place where
  // the depth is the same. Colours are converted before they are mixed
  // with black, as a picture is drawn over a background.
  const QImage::Format plain = img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  if (img.format() != plain)
    img.convertTo(plain);
  if (convert_profile) {
    if (const auto to_srgb = SrgbConverter::from(img.colorSpace()))
      to_srgb->convert(img);
  }
  over_black(img);
}

QSize reader_size(QImageReader& reader) {
  QSize s = reader.size();
  // A top-down BMP's header gives its height as negative, and Qt passes
  // that on (the picture itself it reads upright).
  if (s.height() < 0 && s.height() > INT32_MIN && reader.format() == "bmp")
    s.setHeight(-s.height());
  if (s.isValid() && reader.autoTransform() &&
      (reader.transformation() & QImageIOHandler::TransformationRotate90))
    s.transpose();
  return s;
}

QSize picture_file_size(const QByteArray& path) {
  if (std::FILE* f = std::fopen(path.constData(), "rbe")) {
    JpegHeader header;
    const bool jpeg = read_jpeg_header_file(f, header);
    std::fclose(f);
    if (jpeg)
      return header.size;
  }
  QFile file;
  QImageReader reader;
  if (!open_reader(file, reader, path))
    return {};
  return reader_size(reader);
}

PictureRead read_picture(const QByteArray& path, std::int64_t keep_pixels,
                         const std::function<QSize(QSize)>& shown) {
  PictureRead r;
  // A JPEG shown at another size than its own is decoded straight to it.
  if (shown) {
    const QSize own = picture_file_size(path);
    const std::int64_t pixels = own.isValid() ? std::int64_t{own.width()} * own.height() : 0;
    const QSize target = own.isValid() ? shown(own) : QSize();
    QFile file;
    if (pixels > 0 && pixels <= keep_pixels && target.isValid() && target != own &&
        open_native(file, path)) {
      const QByteArray bytes = file.read(2);
      if (bytes.size() == 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
          static_cast<unsigned char>(bytes[1]) == 0xD8 && file.seek(0)) {
        r.unscaled.jpeg_ = file.readAll();
        QImage img = decode_jpeg_at(reinterpret_cast<const unsigned char*>(r.unscaled.jpeg_.constData()),
                                    static_cast<size_t>(r.unscaled.jpeg_.size()), target);
        if (!img.isNull()) {
          r.unscaled.size_ = own;
          r.picture = QPixmap::fromImage(std::move(img));
          return r;
        }
        r.unscaled.jpeg_.clear();
      }
    }
  }

  QImage img;
  switch (read_jpeg(path, img)) {
    case JpegResult::Decoded:
      break;
    case JpegResult::TooLarge:
      return r;
    case JpegResult::NotHandled:
      img = read_other(path);
      break;
  }
  if (img.isNull())
    return r;
  r.unscaled.size_ = img.size();
  r.picture = QPixmap::fromImage(std::move(img));
  if (std::int64_t{r.unscaled.size_.width()} * r.unscaled.size_.height() > keep_pixels)
    return r;
  r.unscaled.pixels_ = r.picture;  // shared, not copied
  if (shown) {
    const QSize target = shown(r.unscaled.size_);
    if (target.isValid() && target != r.unscaled.size_) {
      r.picture = QPixmap();  // the own-size picture goes first
      r.picture = r.unscaled.at(target);
    }
  }
  return r;
}

QImage Unscaled::part_at(QSize size, QRect part) const {
  return pixels_.isNull() ? QImage() : scaled_part(pixels_.toImage(), size, part);
}

QPixmap Unscaled::at(QSize size) const {
  if (size.isEmpty())
    return {};
  const auto* data = reinterpret_cast<const unsigned char*>(jpeg_.constData());
  const auto bytes = static_cast<size_t>(jpeg_.size());
  QImage img;
  if (size == size_) {
    if (!pixels_.isNull())
      return pixels_;
    if (jpeg_.isEmpty() || decode_jpeg(data, bytes, kMaxBytes, img) != JpegResult::Decoded)
      return {};
  } else if (!pixels_.isNull()) {
    img = scaled_copy(pixels_.toImage(), size);
  } else if (!jpeg_.isEmpty()) {
    img = decode_jpeg_at(data, bytes, size);
  }
  if (img.isNull())
    return {};
  return QPixmap::fromImage(std::move(img));
}

}  // namespace picture

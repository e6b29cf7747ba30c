#include "picture_file.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "jpeg_decode.h"

namespace picture {

QPixmap load_picture(const QByteArray& path) {
  // The same limit for both decoders: Qt's allocation limit for pictures.
  const std::int64_t max_bytes = std::int64_t{QImageReader::allocationLimit()} << 20;
  // Opened by its bytes: a name need not be text.
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return {};
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return {};
  }
  if (file.size() > 0) {
    if (const uchar* data = file.map(0, file.size())) {
      QImage img;
      switch (decode_jpeg(data, static_cast<size_t>(file.size()), max_bytes, img)) {
        case JpegResult::Decoded:
          return QPixmap::fromImage(std::move(img));
        case JpegResult::TooLarge:
          return {};
        case JpegResult::NotHandled:
          break;
      }
    }
  }
  if (!file.seek(0))
    return {};
  QImageReader reader(&file);
  reader.setDecideFormatFromContent(true);
  QImage img = reader.read();
  if (img.isNull())
    return {};
  return QPixmap::fromImage(std::move(img));
}

}  // namespace picture

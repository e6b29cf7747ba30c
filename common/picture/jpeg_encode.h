// Pictures written out as JPEG files with libjpeg-turbo.
#pragma once

#include <QImage>

#include <string>

namespace picture {

// `image` (any format; what is transparent is taken as it is stored) as a
// baseline JPEG of `quality` (1..100) without colour profile or
// orientation tag; empty when it cannot be encoded.
std::string encode_jpeg(const QImage& image, int quality);

}  // namespace picture

// Reading a picture file (BMP, GIF, JPEG or PNG, told apart by content).
#pragma once

#include <QByteArray>
#include <QPixmap>

namespace picture {

// Reads a BMP, GIF, JPEG (or PNG) file (native path) by its content; an
// empty picture when it cannot. Pictures beyond Qt's allocation limit are
// refused, not allocated.
QPixmap load_picture(const QByteArray& path);

}  // namespace picture

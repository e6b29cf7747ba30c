// Reads a screenshot of a viewer showing the high-resolution test picture (a
// band of 1-pixel black and white checks, a green square whose bottom right
// corner touches a hotspot's point, the olive frame of the tool bar) and
// prints one line, "ROWS BAD FIRST TOOLBAR DX DY":
//   ROWS, BAD, FIRST: the rows that are black and white checks (nine in ten
//            neighbours alternating), how many neighbours in them, side by
//            side or one above the other, are not, and the first of those
//            rows (-1: none);
//   TOOLBAR: the height of the tool bar's olive frame, in screen pixels;
//   DX DY:   from the square's corner to the top left of the red marker
//            beside it ("none none" when either is missing).
// Usage: hidpi_probe SHOT
#include <QImage>

#include <cstdio>
#include <vector>

namespace {

bool black(QRgb p) { return (p & 0xFFFFFF) == 0; }
bool white(QRgb p) { return (p & 0xFFFFFF) == 0xFFFFFF; }
bool opposite(QRgb a, QRgb b) { return (black(a) && white(b)) || (white(a) && black(b)); }

void checker(const QImage& img) {
  const int w = img.width();
  std::vector<int> rows;
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    int good = 0;
    for (int x = 0; x + 1 < w; ++x)
      good += opposite(row[x], row[x + 1]);
    if (good * 10 >= (w - 1) * 9)
      rows.push_back(y);
  }
  long bad = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(rows[i]));
    for (int x = 0; x + 1 < w; ++x)
      bad += !opposite(row[x], row[x + 1]);
    if (i + 1 < rows.size() && rows[i + 1] == rows[i] + 1) {
      const QRgb* below = reinterpret_cast<const QRgb*>(img.constScanLine(rows[i + 1]));
      for (int x = 0; x < w; ++x)
        bad += !opposite(row[x], below[x]);
    }
  }
  std::printf("%zu %ld %d ", rows.size(), bad, rows.empty() ? -1 : rows.front());
}

void toolbar(const QImage& img) {
  // The frame's top and bottom edges are the first and last rows with a long
  // olive run.
  int first = -1, last = -1;
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    int run = 0, longest = 0;
    for (int x = 0; x < img.width(); ++x) {
      run = (row[x] & 0xFFFFFF) == 0x808000 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    if (longest >= 300) {
      if (first < 0)
        first = y;
      last = y;
    }
  }
  std::printf("%d ", first < 0 ? 0 : last - first + 1);
}

void marker(const QImage& img) {
  // The leftmost green square.
  int gx0 = -1, gy0 = -1;
  for (int x = 0; x < img.width() && gx0 < 0; ++x)
    for (int y = 0; y < img.height(); ++y)
      if ((img.pixel(x, y) & 0xFFFFFF) == 0x00FF00) {
        gx0 = x;
        gy0 = y;
        break;
      }
  if (gx0 < 0) {
    std::printf("none none\n");
    return;
  }
  int gx1 = gx0, gy1 = gy0;
  while (gx1 + 1 < img.width() && (img.pixel(gx1 + 1, gy0) & 0xFFFFFF) == 0x00FF00)
    ++gx1;
  while (gy1 + 1 < img.height() && (img.pixel(gx0, gy1 + 1) & 0xFFFFFF) == 0x00FF00)
    ++gy1;
  // The red marker's top left, near the square's corner.
  int rx = -1, ry = -1;
  for (int y = std::max(0, gy1 - 8); y < std::min(img.height(), gy1 + 12) && ry < 0; ++y)
    for (int x = std::max(0, gx1 - 8); x < std::min(img.width(), gx1 + 12); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == 0xFF0000) {
        rx = x;
        ry = y;
        break;
      }
  if (rx < 0) {
    std::printf("none none\n");
    return;
  }
  while (rx > 0 && (img.pixel(rx - 1, ry) & 0xFFFFFF) == 0xFF0000)
    --rx;
  std::printf("%d %d\n", rx - (gx1 + 1), ry - (gy1 + 1));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hidpi_probe SHOT\n");
    return 2;
  }
  const QImage img = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
  if (img.isNull()) {
    std::fprintf(stderr, "hidpi_probe: cannot read %s\n", argv[1]);
    return 2;
  }
  checker(img);
  toolbar(img);
  marker(img);
  return 0;
}

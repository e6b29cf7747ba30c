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
#include <optional>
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

// The first pixel of `rgb` in `area`: down each column in turn, or along
// each row in turn.
std::optional<QPoint> first_of(const QImage& img, QRgb rgb, QRect area, bool by_column) {
  area &= img.rect();
  const int outer = by_column ? area.width() : area.height();
  const int inner = by_column ? area.height() : area.width();
  for (int i = 0; i < outer; ++i)
    for (int j = 0; j < inner; ++j) {
      const QPoint p = by_column ? QPoint(area.left() + i, area.top() + j)
                                 : QPoint(area.left() + j, area.top() + i);
      if ((img.pixel(p) & 0xFFFFFF) == rgb)
        return p;
    }
  return std::nullopt;
}

void marker(const QImage& img) {
  // The leftmost green square.
  const std::optional<QPoint> green = first_of(img, 0x00FF00, img.rect(), true);
  if (!green) {
    std::printf("none none\n");
    return;
  }
  const int gx0 = green->x(), gy0 = green->y();
  int gx1 = gx0, gy1 = gy0;
  while (gx1 + 1 < img.width() && (img.pixel(gx1 + 1, gy0) & 0xFFFFFF) == 0x00FF00)
    ++gx1;
  while (gy1 + 1 < img.height() && (img.pixel(gx0, gy1 + 1) & 0xFFFFFF) == 0x00FF00)
    ++gy1;
  // The red marker's top left, near the square's corner.
  const std::optional<QPoint> red =
      first_of(img, 0xFF0000, QRect(QPoint(gx1 - 8, gy1 - 8), QPoint(gx1 + 11, gy1 + 11)), false);
  if (!red) {
    std::printf("none none\n");
    return;
  }
  int rx = red->x();
  const int ry = red->y();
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

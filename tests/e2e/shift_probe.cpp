// Prints how far the picture content moved sideways between two screenshots:
// the dx (pixels, positive = to the right) that best maps a band of rows of
// the first onto the second. With the axis "y" the band is one of columns
// and the shift vertical (positive = down).
// Usage: shift_probe FIRST.png SECOND.png FROM TO [MAX_SHIFT [x|y]]
#include <QImage>
#include <QTransform>

#include <cstdio>
#include <cstdlib>
#include <limits>

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: shift_probe FIRST SECOND TOP BOTTOM [MAX]\n");
    return 2;
  }
  QImage a = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
  QImage b = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
  if (argc > 6 && argv[6][0] == 'y') {  // columns become rows
    a = a.transformed(QTransform().rotate(90)).mirrored(true, false);
    b = b.transformed(QTransform().rotate(90)).mirrored(true, false);
  }
  const int top = std::atoi(argv[3]), bottom = std::atoi(argv[4]);
  const int max_shift = argc > 5 ? std::atoi(argv[5]) : 300;
  if (a.isNull() || a.size() != b.size() || top < 0 || bottom > a.height() || top >= bottom) {
    std::fprintf(stderr, "shift_probe: unusable pictures or rows\n");
    return 2;
  }
  const int w = a.width();
  double best = std::numeric_limits<double>::max();
  int best_dx = 0;
  for (int dx = -max_shift; dx <= max_shift; ++dx) {
    double sum = 0;
    long n = 0;
    for (int y = top; y < bottom; y += 2) {
      const QRgb* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
      const QRgb* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
      for (int x = max_shift; x < w - max_shift; x += 2) {
        const QRgb p = ra[x], q = rb[x + dx];
        sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
               std::abs(qBlue(p) - qBlue(q));
        ++n;
      }
    }
    const double mean = n ? sum / n : 0;
    if (mean < best) {
      best = mean;
      best_dx = dx;
    }
  }
  std::printf("%d\n", best_dx);
  return 0;
}

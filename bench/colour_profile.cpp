// What a colour profile costs a JPEG's decoding: a 30-megapixel picture
// (6708 x 4472) as a JPEG without a profile, with an sRGB profile and with
// an Adobe RGB one (which is converted to sRGB while decoding), decoded at
// its own size and straight to a screen's size. Prints the best of a few
// runs of each and the extra time in percent.
//
//   bench_colour_profile              measures
//   bench_colour_profile --make DIR   writes plain.jpg and adobe.jpg to DIR
//                                     (bench/run.sh packs and starts them)
#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include <time.h>

#include "colour.h"
#include "jpeg_decode.h"

namespace {

constexpr int kWidth = 6708, kHeight = 4472;
constexpr int kRuns = 5;

// Something like a photograph: smooth colour fields with grain, which makes
// about as many bytes as a camera's JPEG of that size.
QImage photo() {
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  std::uint32_t seed = 1;
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < kWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int grain = static_cast<int>(seed >> 28) - 8;
      const double fx = x / 700.0, fy = y / 500.0;
      const auto channel = [&](double v) { return std::clamp(static_cast<int>(v) + grain, 0, 255); };
      row[x] = qRgb(channel(128 + 100 * std::sin(fx + 0.3 * fy)), channel(128 + 90 * std::cos(fy * 1.3 - fx * 0.4)),
                    channel(120 + 80 * std::sin(fx * 0.7 + fy * 0.9)));
    }
  }
  return img;
}

double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

QByteArray jpeg(QImage img, const QColorSpace& space) {
  if (space.isValid())
    img.setColorSpace(space);
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPEG", 90);
  return out;
}

// Best wall time and best processor time (all threads) of kRuns runs, ms.
struct Times {
  double wall = 1e30, cpu = 1e30;
};

Times best_ms(const std::function<bool()>& run) {
  Times best;
  for (int i = 0; i < kRuns; ++i) {
    QElapsedTimer t;
    t.start();
    const double cpu = cpu_ms();
    if (!run())
      return {-1, -1};
    best.cpu = std::min(best.cpu, cpu_ms() - cpu);
    best.wall = std::min(best.wall, static_cast<double>(t.nsecsElapsed()) / 1e6);
  }
  return best;
}

void print(const char* what, const Times& base, const Times& t) {
  std::printf("  %-28s %6.0f ms (%+4.0f %%)   processor time %6.0f ms (%+4.0f %%)\n", what, t.wall,
              100 * (t.wall / base.wall - 1), t.cpu, 100 * (t.cpu / base.cpu - 1));
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QImage src = photo();
  const QByteArray plain = jpeg(src, {});
  const QByteArray adobe = jpeg(src, QColorSpace::AdobeRgb);
  if (argc == 3 && std::strcmp(argv[1], "--make") == 0) {
    QDir dir(QString::fromLocal8Bit(argv[2]));
    QFile a(dir.filePath(QStringLiteral("plain.jpg"))), b(dir.filePath(QStringLiteral("adobe.jpg")));
    if (!a.open(QIODevice::WriteOnly) || !b.open(QIODevice::WriteOnly))
      return 1;
    a.write(plain);
    b.write(adobe);
    return 0;
  }
  const QByteArray srgb = jpeg(src, QColorSpace::SRgb);
  std::printf("30-megapixel JPEG (%dx%d, %lld bytes), best of %d runs, %u processors\n", kWidth,
              kHeight, static_cast<long long>(plain.size()), kRuns, std::thread::hardware_concurrency());

  const auto own = [](const QByteArray& bytes) {
    return best_ms([&] {
      QImage out;
      return picture::decode_jpeg(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                  static_cast<size_t>(bytes.size()), std::int64_t{1} << 31,
                                  out) == picture::JpegResult::Decoded;
    });
  };
  const auto screen = [](const QByteArray& bytes) {
    return best_ms([&] {
      return !picture::decode_jpeg_at(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                      static_cast<size_t>(bytes.size()), QSize(1620, 1080))
                  .isNull();
    });
  };
  std::printf("decoded at its own size:\n");
  const Times own_plain = own(plain);
  print("no profile", own_plain, own_plain);
  print("sRGB profile", own_plain, own(srgb));
  print("Adobe RGB profile", own_plain, own(adobe));
  std::printf("decoded straight to 1620x1080:\n");
  const Times scr_plain = screen(plain);
  print("no profile", scr_plain, scr_plain);
  print("Adobe RGB profile", scr_plain, screen(adobe));

  // The conversion alone, against Qt's own.
  QImage pixels;
  picture::decode_jpeg(reinterpret_cast<const unsigned char*>(plain.constData()),
                       static_cast<size_t>(plain.size()), std::int64_t{1} << 31, pixels);
  const auto ours = picture::SrgbConverter::from(QColorSpace::AdobeRgb);
  const Times conv_ours = best_ms([&] {
    ours->convert(pixels);
    return true;
  });
  const Times conv_qt = best_ms([&] {
    pixels.setColorSpace(QColorSpace::AdobeRgb);
    pixels.convertToColorSpace(QColorSpace::SRgb);
    return true;
  });
  std::printf("Adobe RGB to sRGB of 30 megapixels alone (on every processor):\n");
  std::printf("  ours %.0f ms (processor time %.0f ms), Qt's convertToColorSpace %.0f ms (%.0f ms)\n",
              conv_ours.wall, conv_ours.cpu, conv_qt.wall, conv_qt.cpu);
  return 0;
}

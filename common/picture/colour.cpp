// CMYK to RGB, colour profiles to sRGB, transparency over black.
#include "colour.h"

#include <QColor>
#include <QColorTransform>

#include <algorithm>
#include <cmath>
#include <thread>

namespace picture {
namespace {

// a * b / 255, rounded, for bytes.
inline unsigned mul255(unsigned a, unsigned b) {
  const unsigned t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

float srgb_encode(double linear) {
  const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return static_cast<float>(v);
}

// Pixels of a picture whose rows are split among the processors.
template <class F>
void on_all_processors(int rows, F work) {
  const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
  if (threads == 1 || rows < 64) {
    work(0, rows);
    return;
  }
  std::vector<std::thread> helpers;
  const int per = (rows + threads - 1) / threads;
  for (int t = 1; t < threads && t * per < rows; ++t)
    helpers.emplace_back(work, t * per, std::min(rows, (t + 1) * per));
  work(0, std::min(rows, per));
  for (std::thread& h : helpers)
    h.join();
}

}  // namespace

void cmyk_to_rgb(QRgb* pixels, int n, bool inverted) {
  auto* p = reinterpret_cast<unsigned char*>(pixels);
  for (int i = 0; i < n; ++i, p += 4) {
    unsigned c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    // Now 255 is no ink: what is left of each light through its ink and black.
    pixels[i] = qRgb(static_cast<int>(mul255(c, k)), static_cast<int>(mul255(m, k)),
                     static_cast<int>(mul255(y, k)));
  }
}

std::unique_ptr<SrgbConverter> SrgbConverter::from(const QColorSpace& space) {
  if (!space.isValid() || space == QColorSpace(QColorSpace::SRgb))
    return nullptr;
  const QColorSpace linear = space.withTransferFunction(QColorSpace::TransferFunction::Linear);
  if (!linear.isValid())
    return nullptr;
  const QColorTransform curves = space.transformationToColorSpace(linear);
  const QColorTransform primaries =
      linear.transformationToColorSpace(QColorSpace(QColorSpace::SRgbLinear));
  // The curves alone: the same primaries on both sides, so each channel
  // maps by itself.
  std::array<std::array<double, 256>, 3> to_linear{};
  for (int v = 0; v < 256; ++v) {
    const float f = static_cast<float>(v) / 255.0f;
    const size_t k = static_cast<size_t>(v);
    to_linear[0][k] = curves.map(QColor::fromRgbF(f, 0, 0)).redF();
    to_linear[1][k] = curves.map(QColor::fromRgbF(0, f, 0)).greenF();
    to_linear[2][k] = curves.map(QColor::fromRgbF(0, 0, f)).blueF();
  }
  // The matrix: where each pure primary lands in linear sRGB (outside 0..1
  // for colours sRGB cannot show).
  double matrix[3][3];
  for (int in = 0; in < 3; ++in) {
    const QColor out = primaries.map(QColor::fromRgbF(in == 0, in == 1, in == 2).toExtendedRgb());
    matrix[0][in] = out.redF();
    matrix[1][in] = out.greenF();
    matrix[2][in] = out.blueF();
  }
  // A profile that describes sRGB in other words changes no pixel: nothing to do.
  bool same = true;
  for (int out = 0; out < 3; ++out)
    for (int in = 0; in < 3; ++in)
      same = same && std::abs(matrix[out][in] - (in == out ? 1.0 : 0.0)) < 2e-3;
  auto c = std::unique_ptr<SrgbConverter>(new SrgbConverter);
  // The finest fraction of a step at which every sum fits its field.
  std::array<std::array<std::array<double, 256>, 3>, 3> term{};  // [out][in][v] in steps
  std::array<double, 3> low{}, high{};
  for (size_t out = 0; out < 3; ++out) {
    for (size_t in = 0; in < 3; ++in) {
      double lo = 0, hi = 0;
      for (size_t v = 0; v < 256; ++v) {
        term[out][in][v] = matrix[out][in] * to_linear[in][v] * kSteps;
        lo = std::min(lo, term[out][in][v]);
        hi = std::max(hi, term[out][in][v]);
      }
      low[out] += std::floor(lo);
      high[out] += std::ceil(hi);
    }
  }
  const double widest = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]}) + 3;
  c->shift_ = 6;
  while (c->shift_ > 0 && std::ldexp(widest, c->shift_) >= std::ldexp(1.0, kFieldBits))
    --c->shift_;
  if (std::ldexp(widest, c->shift_) >= std::ldexp(1.0, kFieldBits))
    return nullptr;  // no colour space of any use is that wide
  for (size_t out = 0; out < 3; ++out) {
    std::int64_t offset = 0;  // of the sum, in fractions
    for (size_t in = 0; in < 3; ++in) {
      std::int64_t lo = 0;
      for (size_t v = 0; v < 256; ++v)
        lo = std::min<std::int64_t>(lo, std::llround(std::ldexp(term[out][in][v], c->shift_)));
      for (size_t v = 0; v < 256; ++v) {
        const std::int64_t t = std::llround(std::ldexp(term[out][in][v], c->shift_)) - lo;
        c->terms_[in][v] += static_cast<std::uint64_t>(t) << (kFieldBits * out);
      }
      offset += lo;
    }
    // Sum k >> shift_ stands for the fractions [k << shift_, (k + 1) << shift_): its middle.
    const auto size = static_cast<size_t>(high[out] - low[out]) + 4;
    c->encode_[out].resize(size);
    for (size_t k = 0; k < size; ++k) {
      const double linear = (static_cast<double>(k) + 0.5 - 0.5 / std::ldexp(1.0, c->shift_) +
                             std::ldexp(static_cast<double>(offset), -c->shift_)) / kSteps;
      c->encode_[out][k] = static_cast<std::uint8_t>(
          std::lround(std::clamp(srgb_encode(std::clamp(linear, 0.0, 1.0)), 0.0f, 1.0f) * 255));
    }
  }
  for (int v = 0; v < 256 && same; ++v) {
    const QRgb grey = qRgb(v, v, v);
    QRgb p = grey;
    c->convert(&p, 1);
    same = p == grey;
  }
  return same ? nullptr : std::move(c);
}

std::unique_ptr<SrgbConverter> SrgbConverter::from_icc(const QByteArray& icc) {
  if (icc.isEmpty())
    return nullptr;
  return from(QColorSpace::fromIccProfile(icc));
}

void SrgbConverter::convert(QRgb* pixels, int n) const {
  const std::uint64_t* tr = terms_[0].data();
  const std::uint64_t* tg = terms_[1].data();
  const std::uint64_t* tb = terms_[2].data();
  const std::uint8_t* e0 = encode_[0].data();
  const std::uint8_t* e1 = encode_[1].data();
  const std::uint8_t* e2 = encode_[2].data();
  const int shift = shift_;
  constexpr std::uint64_t kField = (std::uint64_t{1} << kFieldBits) - 1;
  for (int i = 0; i < n; ++i) {
    const QRgb p = pixels[i];
    const std::uint64_t s = tr[qRed(p)] + tg[qGreen(p)] + tb[qBlue(p)];
    pixels[i] = (p & 0xFF000000u) | std::uint32_t{e0[(s & kField) >> shift]} << 16 |
                std::uint32_t{e1[(s >> kFieldBits & kField) >> shift]} << 8 |
                e2[(s >> (2 * kFieldBits) & kField) >> shift];
  }
}

void SrgbConverter::convert(QImage& image) const {
  if (image.depth() != 32 || image.isNull())
    return;
  uchar* bits = image.bits();  // detached once, before the threads share it
  const qsizetype bpl = image.bytesPerLine();
  const int w = image.width();
  on_all_processors(image.height(), [&](int from, int to) {
    for (int y = from; y < to; ++y)
      convert(reinterpret_cast<QRgb*>(bits + bpl * y), w);
  });
}

void over_black(QImage& image) {
  if (image.isNull())
    return;
  if (!image.hasAlphaChannel()) {
    if (image.format() != QImage::Format_RGB32)
      image.convertTo(QImage::Format_RGB32);
    return;
  }
  // Premultiplied is the colour over black; then only the opacity goes.
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
  if (image.isNull())
    return;
  uchar* bits = image.bits();
  const qsizetype bpl = image.bytesPerLine();
  const int w = image.width();
  on_all_processors(image.height(), [&](int from, int to) {
    for (int y = from; y < to; ++y) {
      auto* row = reinterpret_cast<QRgb*>(bits + bpl * y);
      for (int x = 0; x < w; ++x)
        row[x] |= 0xFF000000u;
    }
  });
  image.reinterpretAsFormat(QImage::Format_RGB32);
}

}  // namespace picture

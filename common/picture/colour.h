// Colour work on decoded pixels: print colours (CMYK) to screen colours,
// pictures with a colour profile to sRGB, and transparency over black.
#pragma once

#include <QByteArray>
#include <QColorSpace>
#include <QImage>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace picture {

// Turns `n` CMYK pixels (bytes C, M, Y, K as libjpeg puts them out) into
// 32-bit RGB in place. `inverted`: the values are stored inverted (0 is full
// ink), as Adobe's programs write them (a JPEG with an Adobe marker).
void cmyk_to_rgb(QRgb* pixels, int n, bool inverted);

// Converts 32-bit RGB pixels from a colour space to sRGB with tables: the
// colour space's curves to linear light, a 3x3 matrix, and the sRGB curve.
// Made from what Qt makes of the profile, so it converts what Qt's own
// conversion does, several times faster.
class SrgbConverter {
 public:
  // A converter for pictures in `space`; none when the space is sRGB
  // already (nothing to do) or not one Qt can convert from.
  static std::unique_ptr<SrgbConverter> from(const QColorSpace& space);
  // The same for an ICC profile's bytes.
  static std::unique_ptr<SrgbConverter> from_icc(const QByteArray& icc);

  // Converts `n` pixels in place; the alpha byte stays as it is.
  void convert(QRgb* pixels, int n) const;
  // Converts a whole 32-bit picture in place, on every processor.
  void convert(QImage& image) const;

 private:
  static constexpr int kSteps = 16383;     // linear light 0..1 in steps of 1/kSteps
  static constexpr int kFieldBits = 21;    // three fields in 64 bits
  // terms_[in][v]: what source channel `in` at value v adds to each sRGB
  // channel in linear light, in 1/2^shift_ of a step, offset to be never
  // negative, one 21-bit field each. A pixel is three look-ups and two
  // additions for all three sums, and one look-up of each sum.
  std::array<std::array<std::uint64_t, 256>, 3> terms_{};
  std::array<std::vector<std::uint8_t>, 3> encode_;  // each sum's step (offset) to sRGB
  int shift_ = 0;
};

// Makes every pixel opaque as it looks over black (its colour times its
// opacity), and the picture 32-bit RGB; in place where the depth allows.
void over_black(QImage& image);

}  // namespace picture

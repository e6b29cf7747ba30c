// Painting helpers shared by the two sample pictures: colours, hashed
// randomness and value noise that can repeat after a whole number of cells
// (so a picture built from it wraps around without a seam).
#pragma once

#include <QRgb>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace art {

inline constexpr float kPi = 3.14159265358979f;

struct Rgb {
  float r = 0, g = 0, b = 0;  // 0..1
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Rgb mix(Rgb a, Rgb b, float t) {
  return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t)};
}
inline float smooth(float e0, float e1, float v) {
  const float t = clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

inline Rgb rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }

// `dither` in -0.5..0.5 spreads gradients over neighbouring codes so they
// do not band.
inline QRgb to_qrgb(Rgb c, float dither = 0) {
  auto ch = [dither](float v) { return std::clamp(static_cast<int>(v * 255.0f + 0.5f + dither), 0, 255); };
  return qRgb(ch(c.r), ch(c.g), ch(c.b));
}
inline Rgb from_qrgb(QRgb c) { return rgb(qRed(c), qGreen(c), qBlue(c)); }

inline std::uint32_t hash(std::uint32_t x, std::uint32_t y = 0, std::uint32_t seed = 0) {
  std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}
inline float rand01(std::uint32_t x, std::uint32_t y = 0, std::uint32_t seed = 0) {
  return static_cast<float>(hash(x, y, seed) >> 8) * (1.0f / 16777216.0f);
}

inline int wrap(int i, int period) {
  const int m = i % period;
  return m < 0 ? m + period : m;
}

// Shortest signed distance from b to a on a circle of length `period`.
inline float wrap_delta(float a, float b, float period) {
  float d = std::fmod(a - b, period);
  if (d < -period / 2) d += period;
  if (d >= period / 2) d -= period;
  return d;
}

inline float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Value noise in 0..1 at u (cell units), repeating every `period` cells.
inline float noise1(float u, int period, std::uint32_t seed) {
  const float fl = std::floor(u);
  const int i = static_cast<int>(fl);
  const float a = rand01(static_cast<std::uint32_t>(wrap(i, period)), 0, seed);
  const float b = rand01(static_cast<std::uint32_t>(wrap(i + 1, period)), 0, seed);
  return lerp(a, b, fade(u - fl));
}

// Value noise in 0..1, repeating every `period` cells along u only.
inline float noise2(float u, float v, int period, std::uint32_t seed) {
  const float fu = std::floor(u), fv = std::floor(v);
  const int i0 = wrap(static_cast<int>(fu), period), i1 = wrap(static_cast<int>(fu) + 1, period);
  const auto j = static_cast<std::uint32_t>(static_cast<int>(fv) + (1 << 20));
  const float tu = fade(u - fu), tv = fade(v - fv);
  const auto c = [&](int i, std::uint32_t jj) { return rand01(static_cast<std::uint32_t>(i), jj, seed); };
  return lerp(lerp(c(i0, j), c(i1, j), tu), lerp(c(i0, j + 1), c(i1, j + 1), tu), tv);
}

// Fractal sums in 0..1. t is the position around the picture (0..1 = one
// full turn), `cells` the number of first-octave cells in one turn; each
// octave doubles the cells and halves the weight, so every octave repeats.
inline float fbm1(float t, int cells, int octaves, std::uint32_t seed) {
  float sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * noise1(t * static_cast<float>(cells), cells, seed + static_cast<std::uint32_t>(o) * 101u);
    norm += amp;
    amp *= 0.5f;
    cells *= 2;
  }
  return sum / norm;
}

// As fbm1, with a sharp crest where each octave's noise passes 0.5.
inline float ridged1(float t, int cells, int octaves, std::uint32_t seed) {
  float sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    const float n = noise1(t * static_cast<float>(cells), cells, seed + static_cast<std::uint32_t>(o) * 101u);
    sum += amp * (1 - std::abs(2 * n - 1));
    norm += amp;
    amp *= 0.5f;
    cells *= 2;
  }
  return sum / norm;
}

// 2-D fractal sum: periodic in t like fbm1, v in cell units of the first
// octave (not periodic).
inline float fbm2(float t, float v, int cells, int octaves, std::uint32_t seed) {
  float sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * noise2(t * static_cast<float>(cells), v, cells, seed + static_cast<std::uint32_t>(o) * 101u);
    norm += amp;
    amp *= 0.5f;
    cells *= 2;
    v *= 2;
  }
  return sum / norm;
}

// Ribs running down a slope: 1 on a rib, 0 in a gully. t as in fbm1,
// v in cell units down the slope.
inline float ribs(float t, float v, int cells, std::uint32_t seed) {
  const float a = noise2(t * static_cast<float>(cells), v, cells, seed + 31);
  const float b = noise2(t * static_cast<float>(2 * cells), v * 2, 2 * cells, seed + 32);
  return 0.7f * (1 - std::abs(2 * a - 1)) + 0.3f * (1 - std::abs(2 * b - 1));
}

}  // namespace art

// The tall sample: a summer day in the mountains, read from top to bottom.
//
// A snow horn against the sky, a glacier whose meltwater leaps down a
// limestone wall in two falls, an alp with a hut, a fir forest with the
// stream cascading through it, and at the bottom a green lake with a
// village on its shore. The light comes from the upper left.
//
// Bands, from the top: sky, mountain (rock, snow, glacier), wall, alp,
// forest, valley meadow, lake, near meadow. Each border is a noisy curve
// over x; the stream's course is a curve over y.
#include "landscape.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

#include "art.h"
#include "rows.h"

namespace sample {
namespace {

using namespace art;

// Heights as fractions of the picture height, places across as fractions
// of the width.
constexpr float kApexU = 0.40f, kApexY = 0.062f;
constexpr float kSecondU = 0.83f, kSecondY = 0.112f;
constexpr float kWallTop = 0.30f;     // limestone wall begins
constexpr float kAlpTop = 0.575f;
constexpr float kForestTop = 0.665f;
constexpr float kValleyTop = 0.85f;
constexpr float kLakeTop = 0.885f;
constexpr float kLakeBottom = 0.952f;
constexpr float kFallTop = 0.335f;    // where the glacier tongue ends
constexpr float kFirstPool = 0.455f;  // the ledge between the two falls
constexpr float kStreamU = 0.60f;
constexpr float kHutU = 0.22f;
constexpr float kChurchU = 0.24f;

const Rgb kHaze = rgb(176, 204, 232);

class TallScene {
 public:
  TallScene(int w, int h) : w_(w), h_(h), s_(static_cast<float>(w) / 900.0f) {
    borders_.resize(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
      borders_[static_cast<size_t>(x)] = make_borders(x);
  }

  Panorama paint() {
    img_ = QImage(w_, h_, QImage::Format_RGB32);
    for_rows(0, h_, [this](int y) { base_row(y); });
    paint_forest();
    paint_hut();
    paint_village();
    for_rows(static_cast<int>(H(kFallTop)), static_cast<int>(H(kLakeTop)), [this](int y) { stream_row(y); });
    for_rows(static_cast<int>(H(kLakeTop)), static_cast<int>(H(kLakeBottom)) + static_cast<int>(40 * s_),
             [this](int y) { lake_row(y); });
    paint_near();
    paint_birds();
    return {img_, spots()};
  }

 private:
  struct Borders {
    float sky = 0;     // mountain starts below this y
    float snow = 0;    // snow above this y
    float alp = 0;     // alp starts
    float forest = 0;  // forest starts
    float valley = 0;  // valley meadow starts
    float lake = 0;    // lake's far shore
    float shore = 0;   // lake's near shore
  };

  float H(float f) const { return f * static_cast<float>(h_); }
  float W(float f) const { return f * static_cast<float>(w_); }
  float u(int x) const { return (static_cast<float>(x) + 0.5f) / static_cast<float>(w_); }
  int cells(float size) const {
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(w_) / (size * s_))));
  }
  const Borders& at(int x) const { return borders_[static_cast<size_t>(std::clamp(x, 0, w_ - 1))]; }
  float dither(int x, int y, std::uint32_t seed) const {
    return rand01(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) - 0.5f;
  }

  Borders make_borders(int x) const {
    const float t = u(x);
    Borders b;
    // Two peaks: the crest is the lower envelope of two steep cones, made
    // jagged with ridged noise.
    const float aspect = static_cast<float>(w_) / static_cast<float>(h_);
    const float cone1 = H(kApexY) + std::abs(t - kApexU) * H(aspect) * 1.55f;
    const float cone2 = H(kSecondY) + std::abs(t - kSecondU) * H(aspect) * 1.25f;
    b.sky = std::min(cone1, cone2) + (ridged1(t, cells(140), 5, 201) - 0.5f) * 70 * s_;
    b.sky = std::max(b.sky, H(kApexY));
    b.snow = H(0.205f) + (fbm1(t, cells(160), 4, 202) - 0.5f) * H(0.05f);
    b.alp = H(kAlpTop) + (fbm1(t, cells(380), 4, 203) - 0.5f) * H(0.05f);
    b.forest = H(kForestTop) + (fbm1(t, cells(420), 4, 204) - 0.5f) * H(0.05f);
    b.valley = H(kValleyTop) + (fbm1(t, cells(200), 4, 205) - 0.5f) * H(0.015f);
    // Where the stream crosses a border, the border lies at the height
    // where the stream changes from falling to running.
    const float by_stream = std::exp(-std::pow((t - kStreamU) / 0.045f, 2.0f));
    b.alp = lerp(b.alp, H(kAlpTop), by_stream);
    b.forest = lerp(b.forest, H(kForestTop), by_stream);
    b.valley = lerp(b.valley, H(kValleyTop), by_stream);
    b.lake = H(kLakeTop) + (fbm1(t, cells(260), 3, 206) - 0.5f) * 12 * s_;
    b.shore = H(kLakeBottom) + (fbm1(t, cells(300), 4, 207) - 0.5f) * 60 * s_;
    return b;
  }

  // Where the water runs, and how wide, at row y. Returns width < 0 where
  // there is no stream.
  std::pair<float, float> stream_at(float y) const {
    const float f = y / H(1);
    if (f < kFallTop || f > kLakeTop + 0.002f)
      return {0, -1};
    // Falls drop almost straight; streams wander.
    const float wander = 0.015f + 0.045f * smooth(kAlpTop - 0.004f, kAlpTop + 0.02f, f) -
                         0.03f * smooth(kForestTop - 0.02f, kForestTop + 0.004f, f) +
                         0.03f * smooth(kValleyTop - 0.004f, kValleyTop + 0.02f, f);
    float x = W(kStreamU) + (fbm1(f * 3, 7, 3, 210) - 0.5f) * W(wander);
    float width;
    if (f < kFirstPool) {
      width = 16 + 18 * (f - kFallTop) / (kFirstPool - kFallTop);
    } else if (f < kAlpTop + 0.005f) {
      width = 26 + 30 * (f - kFirstPool) / (kAlpTop - kFirstPool);
    } else if (f < kForestTop) {
      // Across the alp it bends to the right, then back.
      const float g = (f - kAlpTop) / (kForestTop - kAlpTop);
      x += W(0.1f) * std::sin(g * kPi);
      width = 16 + 6 * g;
    } else if (f < kValleyTop) {
      width = 26 + 30 * (f - kForestTop) / (kValleyTop - kForestTop);
    } else {
      const float g = (f - kValleyTop) / (kLakeTop - kValleyTop);
      x -= W(0.12f) * g * g;
      width = 34 + 30 * g;
    }
    return {x, width * s_};
  }

  // ---- sky

  Rgb sky(int x, int y) const {
    const float f = clamp01(static_cast<float>(y) / H(0.2f));
    Rgb col = mix(rgb(36, 84, 168), rgb(150, 192, 232), std::pow(f, 1.4f));
    // Fair-weather clouds, lit from the upper left.
    const float t = u(x), v = static_cast<float>(y) / (150 * s_);
    const float dens = smooth(0.52f, 0.72f, fbm2(t, v, cells(260), 5, 220) * (1.05f - 0.35f * f));
    if (dens > 0) {
      const float ahead = smooth(0.52f, 0.72f, fbm2(t - 8 * s_ / static_cast<float>(w_), v - 8 * s_ / (150 * s_), cells(260), 5, 220) *
                                                  (1.05f - 0.35f * f));
      const float lit = clamp01(0.75f - 1.6f * (ahead - dens));
      col = mix(col, mix(rgb(150, 162, 190), rgb(255, 255, 252), lit), dens * 0.95f);
    }
    return col;
  }

  // ---- mountain, wall

  // Rock broken into flat faces: the nearest of a scattering of points
  // decides which face a pixel is on, each face tilted its own way.
  struct Facet {
    float light;  // Lambert light from the upper left, 0..1
    float up;     // how much the face looks upward (holds snow), -1..1
    float crack;  // distance to the neighbouring face, pixels
  };

  Facet facet(float x, float y, float cw, float ch, std::uint32_t seed) const {
    const float fx = x / cw, fy = y / ch;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    float d1 = 1e30f, d2 = 1e30f;
    std::uint32_t best_x = 0, best_y = 0;
    for (int j = iy - 1; j <= iy + 1; ++j)
      for (int i = ix - 1; i <= ix + 1; ++i) {
        const auto ci = static_cast<std::uint32_t>(i + (1 << 16)), cj = static_cast<std::uint32_t>(j + (1 << 16));
        const float dx = (fx - static_cast<float>(i) - rand01(ci, cj, seed)) * cw;
        const float dy = (fy - static_cast<float>(j) - rand01(ci, cj, seed + 1)) * ch;
        const float d = dx * dx + dy * dy;
        if (d < d1) {
          d2 = d1;
          d1 = d;
          best_x = ci;
          best_y = cj;
        } else if (d < d2) {
          d2 = d;
        }
      }
    // Mostly steep faces turned left or right, a few ledges.
    const float nx = (rand01(best_x, best_y, seed + 2) - 0.5f) * 1.6f;
    const float ny = (rand01(best_x, best_y, seed + 3) - 0.6f) * 1.0f;
    const float nz = std::sqrt(std::max(0.05f, 1 - nx * nx - ny * ny));
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    const float lit = (nx * -0.62f + ny * -0.45f + nz * 0.64f) / len;
    return {clamp01(lit), -ny / len, std::sqrt(d2) - std::sqrt(d1)};
  }

  struct RockLight {
    float rock;  // on bare rock: faces of three sizes, dark cracks between
    float snow;  // on snow, which smooths the small faces away
    float up;    // how much the surface looks upward, -1..1
  };

  RockLight rock_light(float x, float y, std::uint32_t seed) const {
    const Facet big = facet(x, y, 150 * s_, 300 * s_, seed);
    const Facet mid = facet(x, y, 46 * s_, 90 * s_, seed + 10);
    const Facet small = facet(x, y, 14 * s_, 24 * s_, seed + 20);
    const float soft = fbm2(x / W(1), y / (50 * s_), cells(40), 3, seed + 30);
    float rock = 0.45f * big.light + 0.27f * mid.light + 0.06f * small.light + 0.22f * soft;
    rock *= 1 - 0.2f * smooth(1.6f * s_, 0.3f * s_, mid.crack);
    const float snow = 0.6f * big.light + 0.4f * soft;
    return {rock, snow, 0.4f * big.up + 0.4f * mid.up + 0.2f * small.up};
  }

  // Top of the grassy band between the two steps of the wall.
  float band_at(int x) const {
    return H(kFirstPool) + (fbm1(u(x), cells(320), 4, 267) - 0.5f) * 90 * s_ - 30 * s_ * (u(x) - 0.5f);
  }

  // Dark streaks down limestone where water runs after rain.
  float stain(float t, float y) const {
    return smooth(0.55f, 0.8f, fbm2(t, y / (600 * s_), cells(28), 2, 265));
  }

  Rgb mountain(int x, int y, const Borders& b) const {
    const float t = u(x), fy = static_cast<float>(y);
    // The main ridge runs down from the apex; left of it the face is in
    // the sun, right of it in shade.
    const float ridge = W(kApexU) - (fy - H(kApexY)) * 0.12f + (fbm1(fy / H(1) * 4, 5, 3, 230) - 0.5f) * W(0.08f);
    const float ridge2 = W(kSecondU) - (fy - H(kSecondY)) * 0.15f;
    // Between the two peaks a gully divides the horn's shaded face from the
    // second peak's sunny one.
    const float gully = W(0.6f) + (fy - H(0.15f)) * 0.08f;
    const float fx = static_cast<float>(x);
    const float face = lerp(smooth(-25 * s_, 25 * s_, fx - ridge), smooth(-25 * s_, 25 * s_, fx - ridge2),
                           smooth(gully - 10 * s_, gully + 10 * s_, fx));
    const RockLight rl = rock_light(static_cast<float>(x), fy, 240);
    const float shade = 1 - 0.62f * face;
    const float light = clamp01(0.05f + 1.1f * rl.rock) * shade;
    Rgb rock = mix(rgb(64, 70, 98), rgb(200, 186, 164), light);
    rock = rock * (1 - 0.25f * stain(t, fy));
    // Snow shows the ribs under it, fanning out down both faces.
    const float down = std::min(fy - b.sky, 300 * s_);
    const float outward = (2 * smooth(-120 * s_, 120 * s_, fx - ridge) - 1) * down * 0.2f;
    const int rc = cells(40);
    const float v = fy / (110 * s_);
    const float rt = (static_cast<float>(x) - outward) / W(1);
    const float step = 1.5f / W(1);
    const float rib = ribs(rt, v, rc, 241);
    const float rib_slope = (ribs(rt + step, v, rc, 241) - ribs(rt - step, v, rc, 241)) * 5;
    const float snow_light = clamp01(0.62f + 0.32f * std::clamp(rib_slope, -1.0f, 1.0f) + 0.2f * (rib - 0.5f) +
                                     0.25f * (rl.snow - 0.5f)) * shade;
    // Snow above the snow line and lower down on faces that look upward;
    // the sharpest ribs stay bare.
    const float bare = smooth(-0.12f, -0.3f, rl.up) * smooth(0.45f, 0.7f, rib) * smooth(H(kApexY) + 100 * s_, H(kApexY) + 300 * s_, fy);
    const float snow_amt = smooth(0, 30 * s_, b.snow - fy + rl.up * 300 * s_) * (1 - bare);
    const Rgb snow = mix(rgb(108, 132, 196), rgb(252, 252, 255), smooth(0.15f, 0.72f, snow_light));
    Rgb col = mix(rock, snow, snow_amt);
    const float glacier = glacier_amount(x, fy);
    if (glacier > 0)
      col = mix(col, ice(x, fy, snow_light), glacier);
    const float haze = 0.22f * (1 - smooth(H(0.05f), H(0.4f), fy));
    return mix(col, kHaze, haze);
  }

  // The glacier: a bowl of ice under the second peak and its tongue down
  // to the top of the fall.
  float glacier_amount(int x, float y) const {
    const float f = y / H(1);
    if (f < 0.19f || f > kFallTop + 0.004f)
      return 0;
    const float g = (f - 0.19f) / (kFallTop - 0.19f);  // 0 in the bowl, 1 at the snout
    const float centre = W(lerp(0.68f, kStreamU, smooth(0, 1, g)));
    const float half = W(lerp(0.22f, 0.05f, std::pow(g, 0.8f))) * (0.85f + 0.3f * fbm1(f * 9, 9, 3, 251));
    return smooth(half, half * 0.7f, std::abs(static_cast<float>(x) - centre)) * smooth(0.19f, 0.23f, f);
  }

  Rgb ice(int x, float y, float light) const {
    const float t = u(x);
    // Crevasses bow down the glacier, the way the ice flows.
    const float bow = std::pow((static_cast<float>(x) - W(0.64f)) / W(0.2f), 2.0f) * 110 * s_;
    const float band = (y + bow) / (34 * s_) + 0.5f * fbm1(t, cells(200), 2, 252);
    const float crack = smooth(0.12f, 0.02f, std::abs(band - std::round(band))) *
                        smooth(0.5f, 0.62f, fbm2(t, y / (60 * s_), cells(36), 2, 253));
    Rgb c = mix(rgb(170, 204, 228), rgb(242, 248, 252), smooth(0.15f, 0.7f, light));
    c = mix(c, rgb(60, 110, 150), crack * 0.75f);
    // The snout: a dark ice cave the stream comes out of.
    const float dx = (static_cast<float>(x) - W(kStreamU)) / (20 * s_), dy = (y - H(kFallTop)) / (26 * s_);
    return mix(c, rgb(30, 60, 84), smooth(1.1f, 0.8f, std::sqrt(dx * dx + dy * dy)) * (dy < 0.2f ? 1.0f : 0.0f));
  }

  // The limestone wall: two steps with a grassy band between them.
  Rgb wall(int x, int y) const {
    const float t = u(x), fy = static_cast<float>(y);
    const float bed = fy / (70 * s_) + 1.6f * fbm2(t, fy / (400 * s_), cells(260), 3, 260);
    const float in_bed = bed - std::floor(bed);
    const float ledge = smooth(0.88f, 0.97f, in_bed) * smooth(0.4f, 0.6f, fbm1(t * 3 + std::floor(bed) * 0.37f, 7, 2, 266));
    float light = clamp01(0.05f + 1.1f * rock_light(static_cast<float>(x), fy, 261).rock - 0.3f * ledge);
    Rgb col = mix(rgb(78, 80, 98), rgb(222, 206, 176), light);
    col = mix(col, rgb(170, 130, 96), 0.25f * smooth(0.45f, 0.75f, fbm2(t, fy / (160 * s_), cells(90), 3, 263)));
    col = col * (1 - 0.3f * stain(t, fy));
    // Grass and dwarf pines where a ledge holds some soil.
    const float tuft = smooth(0.75f, 0.95f, in_bed) * smooth(0.62f, 0.72f, fbm2(t, fy / (16 * s_), cells(22), 3, 264));
    col = mix(col, mix(rgb(50, 84, 36), rgb(126, 160, 64), light), tuft);
    // The band between the two steps.
    const float band_top = band_at(x);
    const float band_h = (45 + 70 * fbm1(t, cells(260), 3, 268)) * s_;
    const float in_band = smooth(band_top - 3 * s_, band_top, fy) * smooth(band_top + band_h, band_top + band_h - 8 * s_, fy);
    if (in_band > 0) {
      const float grass = fbm2(t, fy / (5 * s_), cells(4), 3, 268);
      const Rgb green = mix(rgb(60, 96, 40), rgb(150, 180, 74), clamp01(0.35f + 0.7f * (grass - 0.5f) + 0.3f * light));
      col = mix(col, green, in_band);
    }
    // Scree fans at the foot of the wall.
    const float foot = at(x).alp;
    const float fan = smooth(foot - 160 * s_, foot, fy) * smooth(0.45f, 0.6f, fbm1(t, cells(120), 3, 269));
    if (fan > 0) {
      const float pebble = rand01(static_cast<std::uint32_t>(x / std::max(1, static_cast<int>(2 * s_))),
                                  static_cast<std::uint32_t>(y / std::max(1, static_cast<int>(2 * s_))), 270);
      col = mix(col, mix(rgb(130, 126, 120), rgb(206, 198, 184), pebble), fan * 0.85f);
    }
    // Rock darkened by spray on both sides of the falls.
    const auto [sx, sw] = stream_at(fy);
    if (sw > 0)
      col = col * (1 - 0.35f * std::exp(-std::pow((static_cast<float>(x) - sx) / (sw * 1.6f), 2.0f)));
    return mix(col, kHaze, 0.1f);
  }

  // ---- green bands

  Rgb alp(int x, int y, const Borders& b) const {
    const float t = u(x), fy = static_cast<float>(y);
    const float g = clamp01((fy - b.alp) / (b.forest - b.alp));
    const float swell = fbm2(t, fy / (90 * s_), cells(220), 4, 270);
    const float grass = fbm2(t, fy / (4 * s_), cells(3), 2, 271);
    const float light = clamp01(0.45f + 0.9f * (swell - 0.5f) + 0.4f * (grass - 0.5f) + 0.15f * g);
    Rgb col = mix(rgb(54, 96, 40), rgb(168, 196, 84), light);
    // A trodden path climbs across it to the hut.
    const float path_x = W(kHutU) + (fy - b.alp) * 1.4f - W(0.02f);
    const float on = smooth(5 * s_, 2 * s_, std::abs(static_cast<float>(x) - path_x)) * (fy > at(static_cast<int>(W(kHutU))).alp + 30 * s_ ? 1 : 0);
    col = mix(col, rgb(176, 150, 110), on * 0.85f);
    // Darker where the forest's edge shades the grass.
    return col * (1 - 0.3f * smooth(b.forest - 40 * s_, b.forest, fy));
  }

  Rgb forest_floor(int x, int y) const {
    const float t = u(x), fy = static_cast<float>(y);
    const float n = fbm2(t, fy / (12 * s_), cells(10), 3, 280);
    return mix(rgb(14, 32, 22), rgb(40, 72, 42), n);
  }

  Rgb meadow(int x, int y, const Borders& b, bool near) const {
    const float t = u(x), fy = static_cast<float>(y);
    const float depth = near ? clamp01((fy - b.shore) / (H(1) - b.shore)) : 0;
    const float grass = fbm2(t, fy / ((3 + 12 * depth) * s_), cells(2.5f + 5 * depth), 3, 290);
    const float swell = fbm2(t, fy / (60 * s_), cells(200), 3, 291);
    const float light = clamp01(0.55f + 0.6f * (grass - 0.5f) + 0.6f * (swell - 0.5f) - 0.3f * depth);
    Rgb col = mix(rgb(40, 80, 34), rgb(170, 200, 80), light);
    const float bloom = rand01(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 292);
    if (bloom > 0.994f - 0.006f * depth) {
      const Rgb petals[3] = {rgb(252, 250, 240), rgb(252, 212, 60), rgb(190, 130, 220)};
      col = petals[hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 293) % 3];
    }
    return col;
  }

  void base_row(int y) {
    auto* line = reinterpret_cast<QRgb*>(img_.scanLine(y));
    const float fy = static_cast<float>(y);
    for (int x = 0; x < w_; ++x) {
      const Borders& b = borders_[static_cast<size_t>(x)];
      Rgb col;
      if (fy < b.sky)
        col = sky(x, y);
      else if (fy < b.alp)
      {
        const float to_wall = smooth(H(kWallTop), H(kWallTop) + 80 * s_, fy) * (1 - glacier_amount(x, fy));
        col = to_wall <= 0 ? mountain(x, y, b) : to_wall >= 1 ? wall(x, y) : mix(mountain(x, y, b), wall(x, y), to_wall);
      }
      else if (fy < b.forest)
        col = alp(x, y, b);
      else if (fy < b.valley)
        col = forest_floor(x, y);
      else if (fy < b.lake || fy >= b.shore)
        col = meadow(x, y, b, fy >= b.shore);
      else
        col = rgb(40, 120, 130);  // the lake; painted over with its reflection
      line[x] = to_qrgb(col, dither(x, y, 300));
    }
  }

  // ---- water

  void stream_row(int y) {
    const float fy = static_cast<float>(y);
    const auto [cx, width] = stream_at(fy);
    if (width <= 0)
      return;
    auto* line = reinterpret_cast<QRgb*>(img_.scanLine(y));
    const float f = fy / H(1);
    const bool falling = f < kAlpTop || (f > kForestTop && f < kValleyTop);
    const bool free_fall = f < kAlpTop;
    // Spray where a fall lands.
    float spray_y = -1;
    for (float land : {band_at(static_cast<int>(cx)) / H(1), kAlpTop, kValleyTop})
      if (std::abs(f - land) < 0.02f)
        spray_y = land;
    const int reach = static_cast<int>(std::max(width * 2 + 60 * s_, 220 * s_));
    for (int x = std::max(0, static_cast<int>(cx) - reach); x < std::min(w_, static_cast<int>(cx) + reach); ++x) {
      const float t = u(x);
      const float d = std::abs(static_cast<float>(x) - cx);
      const float edge = (noise1(fy / (16 * s_), 1 << 20, 310) - 0.5f) * width * 0.15f;
      const float inside = smooth(width * 0.5f + edge, width * 0.5f + edge - 3 * s_, d);
      Rgb col = from_qrgb(line[x]);
      if (inside > 0) {
        Rgb water;
        if (falling) {
          // Streaks of white water falling, darker threads between.
          const float streak = fbm2(t, fy / ((free_fall ? 90.0f : 30.0f) * s_), cells(4), 3, 311);
          const float foam = smooth(0.3f, 0.7f, streak);
          water = mix(rgb(120, 150, 168), rgb(246, 250, 252), 0.35f + 0.65f * foam);
          water = water * (1 - 0.25f * smooth(0, width * 0.5f, d) * (static_cast<float>(x) > cx ? 1.0f : 0.3f));
        } else {
          // Running stream: sky blue with ripples of white.
          const float ripple = fbm2(t, fy / (5 * s_), cells(12), 3, 312);
          water = mix(rgb(60, 120, 150), rgb(170, 210, 230), ripple);
          water = mix(water, rgb(250, 252, 255), smooth(0.68f, 0.8f, ripple));
        }
        col = mix(col, water, inside);
      }
      if (spray_y > 0) {
        const float dy = (f - spray_y) * H(1);
        const float mist = std::exp(-(d * d) / (2000 * s_ * s_)) * std::exp(-(dy * dy) / (2500 * s_ * s_));
        const float puff = fbm2(t, fy / (20 * s_), cells(20), 3, 313);
        col = mix(col, rgb(240, 246, 250), clamp01(mist * (0.2f + 1.1f * puff)));
      }
      line[x] = to_qrgb(col, dither(x, y, 301));
    }
  }

  void lake_row(int y) {
    auto* line = reinterpret_cast<QRgb*>(img_.scanLine(y));
    const float fy = static_cast<float>(y);
    for (int x = 0; x < w_; ++x) {
      const Borders& b = borders_[static_cast<size_t>(x)];
      if (fy < b.lake || fy >= b.shore)
        continue;
      const float dy = fy - b.lake;
      const float near = clamp01(dy / (b.shore - b.lake));
      const float v = 8 * std::log1p(dy / (8 * s_));  // ripples widen toward us
      const float wave = noise2(u(x) * static_cast<float>(cells(60)), v, cells(60), 320) - 0.5f;
      const int sx = std::clamp(static_cast<int>(static_cast<float>(x) + wave * (2 + 10 * near) * s_), 0, w_ - 1);
      const int sy = std::clamp(static_cast<int>(b.lake - dy - 1), 0, h_ - 1);
      Rgb col = from_qrgb(reinterpret_cast<const QRgb*>(img_.constScanLine(sy))[sx]);
      // Green glacier water, clearer toward us.
      col = mix(col, rgb(30, 130, 138), 0.3f + 0.35f * near);
      const float streak = smooth(0.72f, 0.86f, noise2(u(x) * static_cast<float>(cells(200)), v * 2.3f, cells(200), 321));
      col = mix(col, rgb(190, 222, 240), streak * 0.4f);
      // A thin light line where the water meets the near shore.
      col = mix(col, rgb(210, 230, 225), smooth(b.shore - 3 * s_, b.shore, fy) * 0.6f);
      line[x] = to_qrgb(col, dither(x, y, 302));
    }
  }

  // ---- objects

  static QColor qc(Rgb c, int alpha = 255) {
    QColor q(to_qrgb(c));
    q.setAlpha(alpha);
    return q;
  }

  static void begin(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
  }

  // A fir lit from the left. `haze` mixes toward the air colour.
  void fir(QPainter& p, float x, float ground, float height, std::uint32_t seed, float haze, Rgb tint = {1, 1, 1}) {
    auto c = [&](Rgb v) { return qc(mix(v * tint, kHaze, haze)); };
    p.setBrush(c(rgb(60, 40, 28)));
    p.drawRect(QRectF(x - height * 0.025f, ground - height * 0.15f, height * 0.05f, height * 0.15f));
    const int layers = 9;
    QPolygonF left, right;
    for (int i = 0; i < layers; ++i) {
      const float f = static_cast<float>(i + 1) / layers;
      const float y = ground - height * (1 - 0.88f * f);
      const float reach = height * (0.04f + 0.24f * f);
      const float rl = 0.8f + 0.4f * rand01(seed, static_cast<std::uint32_t>(i), 330);
      const float rr = 0.8f + 0.4f * rand01(seed, static_cast<std::uint32_t>(i), 331);
      left << QPointF(x - reach * rl, y + height * 0.04f * f) << QPointF(x - reach * 0.35f, y - height * 0.01f);
      right << QPointF(x + reach * rr, y + height * 0.04f * f) << QPointF(x + reach * 0.35f, y - height * 0.01f);
    }
    QPolygonF whole;
    whole << QPointF(x, ground - height);
    for (const QPointF& q : right)
      whole << q;
    for (auto it = left.rbegin(); it != left.rend(); ++it)
      whole << *it;
    p.setBrush(c(rgb(18, 44, 30)));
    p.drawPolygon(whole);
    QPolygonF sunny;
    sunny << QPointF(x, ground - height);
    for (const QPointF& q : left)
      sunny << QPointF(x - (x - q.x()) * 0.9f, q.y());
    sunny << QPointF(x, ground - height * 0.14f);
    p.setBrush(c(rgb(48, 92, 50)));
    p.drawPolygon(sunny);
  }

  void paint_forest() {
    QPainter p(&img_);
    begin(p);
    // Back rows first; trees grow toward us. The stream keeps a gap.
    const float top = H(kForestTop) - H(0.03f), bottom = H(kValleyTop) + H(0.01f);
    std::uint32_t n = 0;
    for (float y = top; y < bottom;) {
      const float g = (y - top) / (bottom - top);
      const float height = (34 + 50 * g) * s_;
      for (float x = -10 * s_; x < W(1) + 10 * s_;) {
        ++n;
        const float tx = x + (rand01(n, 1, 340) - 0.5f) * height * 0.3f;
        const float ty = y + (rand01(n, 2, 340) - 0.5f) * height * 0.2f;
        const Borders& b = at(static_cast<int>(tx));
        const auto [sx, sw] = stream_at(ty);
        const bool clear = sw > 0 && std::abs(tx - sx) < sw * 0.5f + height * 0.22f;
        if (!clear && ty > b.forest + height * 0.5f && ty < b.valley + height * 0.2f) {
          // Mostly spruce, some paler firs, here and there a larch; whole
          // stands a little lighter or darker.
          const float kind = rand01(n, 5, 340);
          const float stand = 0.8f + 0.5f * fbm2(tx / W(1), ty / (200 * s_), cells(300), 3, 341);
          const Rgb tint = (kind < 0.08f ? rgb(330, 290, 150) : kind < 0.3f ? rgb(290, 300, 250) : rgb(255, 255, 255)) * stand;
          fir(p, tx, ty, height * (0.8f + 0.4f * rand01(n, 3, 340)), n, 0.12f * (1 - g), tint);
        }
        x += height * (0.3f + 0.2f * rand01(n, 4, 340));
      }
      y += height * 0.16f;
    }
    // Dwarf pines on the grassy band in the wall.
    for (int i = 0; i < 26; ++i) {
      const auto ii = static_cast<std::uint32_t>(i);
      const float x = rand01(ii, 1, 342) * W(1);
      const auto [sx, sw] = stream_at(band_at(static_cast<int>(x)));
      if (std::abs(x - sx) < sw + 20 * s_)
        continue;
      const float y = band_at(static_cast<int>(x)) + (8 + 30 * rand01(ii, 2, 342)) * s_;
      fir(p, x, y, (26 + 24 * rand01(ii, 3, 342)) * s_, ii + 7000, 0.1f, rgb(240, 250, 235));
    }
    // A few firs on the alp and on the valley meadow by the lake.
    const float lone[][3] = {{0.08f, 0.64f, 46}, {0.12f, 0.645f, 36}, {0.44f, 0.655f, 40},
                             {0.9f, 0.66f, 42},  {0.06f, 0.878f, 70}, {0.86f, 0.88f, 64}};
    for (const auto& l : lone)
      fir(p, W(l[0]), H(l[1]), l[2] * s_, static_cast<std::uint32_t>(l[0] * 1000), 0);
  }

  // A house: walls lit from the left, a pitched roof, one window.
  void house(QPainter& p, float x, float ground, float w, float h, float roof, Rgb wall_col, Rgb roof_col) {
    p.setBrush(qc(wall_col));
    p.drawRect(QRectF(x, ground - h, w, h));
    p.setBrush(qc(wall_col * 0.72f));
    p.drawRect(QRectF(x + w * 0.6f, ground - h, w * 0.4f, h));
    p.setBrush(qc(roof_col));
    p.drawPolygon(QPolygonF({QPointF(x - w * 0.14f, ground - h + 1), QPointF(x + w * 0.5f, ground - h - roof),
                             QPointF(x + w * 1.14f, ground - h + 1)}));
    p.setBrush(qc(roof_col * 0.7f));
    p.drawPolygon(QPolygonF({QPointF(x + w * 0.5f, ground - h - roof), QPointF(x + w * 1.14f, ground - h + 1),
                             QPointF(x + w * 0.6f, ground - h + 1)}));
    p.setBrush(qc(rgb(50, 44, 44)));
    p.drawRect(QRectF(x + w * 0.18f, ground - h * 0.65f, w * 0.16f, h * 0.25f));
  }

  void paint_hut() {
    QPainter p(&img_);
    begin(p);
    const float x = W(kHutU), ground = at(static_cast<int>(x)).alp + 60 * s_;
    const float w = 70 * s_, h = 30 * s_;
    p.setBrush(qc(rgb(150, 146, 136)));
    p.drawRect(QRectF(x, ground - 10 * s_, w, 10 * s_));  // stone base
    house(p, x, ground - 10 * s_, w, h, 26 * s_, rgb(140, 94, 56), rgb(110, 108, 112));
    // Planks and a fence.
    p.setPen(QPen(qc(rgb(90, 60, 36)), std::max(0.6f, 1.0f * s_)));
    for (int i = 1; i < 6; ++i)
      p.drawLine(QPointF(x, ground - 10 * s_ - h * static_cast<float>(i) / 6), QPointF(x + w * 0.6f, ground - 10 * s_ - h * static_cast<float>(i) / 6));
    for (int i = 0; i < 9; ++i) {
      const float fx = x + w + 14 * s_ + static_cast<float>(i) * 16 * s_;
      p.drawLine(QPointF(fx, ground + 14 * s_ + static_cast<float>(i) * 3 * s_), QPointF(fx, ground + 2 * s_ + static_cast<float>(i) * 3 * s_));
    }
    p.drawLine(QPointF(x + w + 14 * s_, ground + 6 * s_), QPointF(x + w + 14 * s_ + 128 * s_, ground + 6 * s_ + 24 * s_));
    p.setPen(Qt::NoPen);
    // Cows grazing below the hut.
    for (int i = 0; i < 4; ++i) {
      const float cx = x - 30 * s_ + static_cast<float>(i) * 46 * s_ + rand01(static_cast<std::uint32_t>(i), 1, 350) * 20 * s_;
      const float cy = ground + 50 * s_ + rand01(static_cast<std::uint32_t>(i), 2, 350) * 60 * s_;
      const Rgb hide = i % 2 ? rgb(150, 96, 60) : rgb(236, 230, 220);
      p.setBrush(qc(hide * 0.6f));
      p.drawRect(QRectF(cx + 2 * s_, cy, 3 * s_, 8 * s_));
      p.drawRect(QRectF(cx + 15 * s_, cy, 3 * s_, 8 * s_));
      p.setBrush(qc(hide));
      p.drawRoundedRect(QRectF(cx, cy - 9 * s_, 20 * s_, 11 * s_), 4 * s_, 4 * s_);
      p.drawEllipse(QPointF(cx + (i % 2 ? 22 : -2) * s_, cy - 6 * s_), 4 * s_, 3.5f * s_);
    }
    hut_ = QPoint(static_cast<int>(x + w / 2), static_cast<int>(ground - h - 20 * s_));
  }

  void paint_village() {
    QPainter p(&img_);
    begin(p);
    const float ground = H(kLakeTop) - 4 * s_;
    for (int i = 0; i < 7; ++i) {
      const float r = rand01(static_cast<std::uint32_t>(i), 1, 360);
      const float x = W(0.04f) + static_cast<float>(i) * 58 * s_ + r * 16 * s_;
      if (std::abs(x - W(kChurchU)) < 50 * s_)
        continue;
      const float back = static_cast<float>(i % 2) * 12 * s_;
      house(p, x, ground - back, (34 + 10 * r) * s_, (22 + 8 * r) * s_, 14 * s_,
            r > 0.5f ? rgb(244, 238, 224) : rgb(232, 214, 180), r > 0.3f ? rgb(160, 70, 50) : rgb(110, 74, 60));
    }
    // The church: nave, tower, onion dome.
    const float cx = W(kChurchU);
    house(p, cx - 36 * s_, ground, 56 * s_, 30 * s_, 20 * s_, rgb(248, 244, 234), rgb(150, 66, 48));
    const float tw = 18 * s_, th = 74 * s_, tx = cx + 14 * s_;
    p.setBrush(qc(rgb(250, 246, 238)));
    p.drawRect(QRectF(tx, ground - th, tw, th));
    p.setBrush(qc(rgb(196, 190, 182)));
    p.drawRect(QRectF(tx + tw * 0.6f, ground - th, tw * 0.4f, th));
    p.setBrush(qc(rgb(40, 40, 44)));
    p.drawEllipse(QPointF(tx + tw / 2, ground - th + 12 * s_), 4 * s_, 4 * s_);
    QPainterPath dome;
    const float b = ground - th;
    dome.moveTo(tx - 2 * s_, b);
    dome.cubicTo(tx - 8 * s_, b - 12 * s_, tx + tw / 2 - 3 * s_, b - 16 * s_, tx + tw / 2, b - 30 * s_);
    dome.cubicTo(tx + tw / 2 + 3 * s_, b - 16 * s_, tx + tw + 8 * s_, b - 12 * s_, tx + tw + 2 * s_, b);
    dome.closeSubpath();
    p.setBrush(qc(rgb(60, 120, 100)));
    p.drawPath(dome);
    p.setPen(QPen(qc(rgb(80, 60, 30)), std::max(0.6f, 1.4f * s_)));
    p.drawLine(QPointF(tx + tw / 2, b - 30 * s_), QPointF(tx + tw / 2, b - 40 * s_));
    p.drawLine(QPointF(tx + tw / 2 - 4 * s_, b - 35 * s_), QPointF(tx + tw / 2 + 4 * s_, b - 35 * s_));
    church_ = QPoint(static_cast<int>(tx + tw / 2), static_cast<int>(b - 20 * s_));
  }

  void paint_near() {
    QPainter p(&img_);
    begin(p);
    // A wooden jetty runs out into the lake; a rowing boat lies beside it.
    const float jx = W(0.72f);
    const float jy = at(static_cast<int>(jx)).shore + 4 * s_;
    const float len = 120 * s_;
    p.setBrush(qc(rgb(58, 44, 32)));
    for (int i = 0; i < 4; ++i) {  // posts, with their reflections under the deck
      const float f = static_cast<float>(i) / 3;
      const float half = lerp(30, 20, f) * s_, py = jy - len * f;
      p.drawRect(QRectF(jx - half, py - 2 * s_, 4 * s_, 14 * s_));
      p.drawRect(QRectF(jx + half - 4 * s_, py - 2 * s_, 4 * s_, 14 * s_));
    }
    p.setBrush(qc(rgb(150, 112, 74)));
    p.drawPolygon(QPolygonF({QPointF(jx - 32 * s_, jy), QPointF(jx - 21 * s_, jy - len), QPointF(jx + 21 * s_, jy - len),
                             QPointF(jx + 32 * s_, jy)}));
    p.setPen(QPen(qc(rgb(96, 70, 46)), std::max(0.6f, 1.0f * s_)));
    for (int i = 1; i < 16; ++i) {
      const float f = static_cast<float>(i) / 16;
      const float half = lerp(32, 21, f) * s_;
      p.drawLine(QPointF(jx - half, jy - len * f), QPointF(jx + half, jy - len * f));
    }
    p.setPen(Qt::NoPen);
    const float bx = jx + 78 * s_, by = jy - 70 * s_;
    p.setBrush(qc(rgb(24, 82, 88)));
    p.drawEllipse(QPointF(bx, by + 14 * s_), 46 * s_, 7 * s_);  // reflection
    p.setBrush(qc(rgb(168, 54, 38)));
    p.drawPolygon(QPolygonF({QPointF(bx - 48 * s_, by - 8 * s_), QPointF(bx + 48 * s_, by - 10 * s_), QPointF(bx + 36 * s_, by + 8 * s_),
                             QPointF(bx - 38 * s_, by + 8 * s_)}));
    p.setBrush(qc(rgb(120, 36, 28)));
    p.drawEllipse(QPointF(bx, by - 8 * s_), 42 * s_, 5 * s_);  // inside of the hull
    p.setBrush(qc(rgb(220, 200, 160)));
    p.drawRect(QRectF(bx - 44 * s_, by - 11 * s_, 88 * s_, 3 * s_));
    p.setPen(QPen(qc(rgb(180, 150, 100)), std::max(0.8f, 2.0f * s_)));
    p.drawLine(QPointF(bx - 10 * s_, by - 10 * s_), QPointF(bx - 60 * s_, by + 14 * s_));  // an oar
    p.setPen(Qt::NoPen);
    boat_ = QPoint(static_cast<int>(bx), static_cast<int>(by));
    // Stones and flowers in the grass at the bottom.
    for (int i = 0; i < 60; ++i) {
      const auto ii = static_cast<std::uint32_t>(i);
      const float x = rand01(ii, 1, 370) * W(1);
      const float top = at(static_cast<int>(x)).shore + 20 * s_;
      const float f = rand01(ii, 2, 370);
      const float y = top + (H(1) - top) * f;
      const float size = (1.5f + 3 * f) * s_;
      const Rgb petals[4] = {rgb(252, 250, 240), rgb(252, 212, 60), rgb(190, 120, 220), rgb(230, 80, 70)};
      const Rgb colour = petals[hash(ii, 3, 370) % 4];
      for (int k = 0; k < 16; ++k) {
        const auto kk = static_cast<std::uint32_t>(k);
        p.setBrush(qc(colour * (0.75f + 0.3f * rand01(ii, kk, 371))));
        p.drawEllipse(QPointF(x + (rand01(ii, kk, 372) - 0.5f) * size * 16, y + (rand01(ii, kk, 373) - 0.5f) * size * 5), size,
                      size * 0.8f);
      }
    }
  }

  void paint_birds() {
    // Two choughs near the summit, an eagle circling over the wall.
    QPainter p(&img_);
    begin(p);
    p.setPen(QPen(qc(rgb(30, 30, 36)), std::max(0.8f, 2.0f * s_)));
    const float birds[][3] = {{0.18f, 0.10f, 7}, {0.24f, 0.115f, 6}, {0.75f, 0.37f, 16}};
    for (const auto& b : birds) {
      const float x = W(b[0]), y = H(b[1]), span = b[2] * s_;
      QPainterPath path;
      path.moveTo(x - span, y - span * 0.25f);
      path.quadTo(x - span * 0.4f, y - span * 0.5f, x, y);
      path.quadTo(x + span * 0.4f, y - span * 0.5f, x + span, y - span * 0.25f);
      p.drawPath(path);
    }
  }

  // ---- points of interest

  std::vector<Spot> spots() const {
    int apex = 0;
    for (int x = 0; x < w_; ++x)
      if (at(x).sky < at(apex).sky)
        apex = x;
    const QPoint summit(apex, static_cast<int>(at(apex).sky + 12 * s_));
    const QPoint glacier(static_cast<int>(W(0.64f)), static_cast<int>(H(0.24f)));
    const QPoint fall(static_cast<int>(stream_at(H(0.4f)).first), static_cast<int>(H(0.4f)));
    const QPoint lake(static_cast<int>(W(0.45f)), static_cast<int>(H(0.925f)));
    return {
        {summit, "Der Gipfel über dem Tal ragt als scharfes Horn in den Himmel."},
        {glacier, "Der Gletscher füllt die Mulde unter dem zweiten Gipfel."},
        {fall, "Aus dem Gletschertor stürzt das Schmelzwasser über die Wand."},
        {hut_, "Auf der Alm steht eine Hütte, daneben grasen die Kühe."},
        {church_, "Die Dorfkirche am Seeufer trägt einen grünen Zwiebelturm."},
        {lake, "Im grünen Bergsee spiegeln sich der Wald und das Dorf."},
        {boat_, "Am hölzernen Steg liegt ein rotes Ruderboot."},
        {{}, ""},
        {{}, ""},
        {{}, ""},
    };
  }

  int w_, h_;
  float s_;  // scale: picture width / 900
  std::vector<Borders> borders_;
  QImage img_;
  QPoint hut_, church_, boat_;
};

}  // namespace

Panorama paint_tall(int width, int height) {
  return TallScene(width, height).paint();
}

}  // namespace sample

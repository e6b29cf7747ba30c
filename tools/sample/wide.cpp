// The wide sample: a mountain lake at sunset, seen all the way around.
//
// The picture is one full turn, so the sun's direction decides the light
// at every column: ridges toward the sun are dark silhouettes with a bright
// rim, the side facing away glows pink (alpenglow) under the pink band the
// sky shows opposite a setting sun. Everything that depends on x is either
// periodic noise with a whole number of cells per turn or an object drawn
// at x, x - width and x + width, so the right edge runs on into the left.
#include "landscape.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>
#include <cmath>
#include <utility>

#include "art.h"
#include "rows.h"

namespace sample {
namespace {

using namespace art;

// Places around the turn (0..1 of the width) and heights (0..1 of the
// picture height).
constexpr float kWater = 0.655f;   // the far shore's water line
constexpr float kSunT = 0.28f;
constexpr float kSunY = 0.47f;
constexpr float kSunRadius = 0.021f;
constexpr float kVillageT = 0.47f;
constexpr float kChapelT = 0.655f;
constexpr float kBoatT = 0.565f;
constexpr float kBoatY = 0.705f;

struct RangeStyle {
  float foot;        // lowest line of the range, fraction of the height
  float height;      // highest possible crest above the foot
  float min_height;  // crest never lower than this above the foot
  int cells;         // first-octave noise cells per turn
  int octaves;
  std::uint32_t seed;
  float sharp;       // exponent on the profile: larger gives lone peaks
  Rgb rock;          // surface colour in full light, before haze
  float haze;        // share of the horizon colour, 0..1
  float snowline;    // elevation (0..1 of `height`) where snow starts; above 1: none
  float trees;       // tree height in pixels at 900 px height, 0 = bare
};

// Nearest first.
const std::array<RangeStyle, 4> kRanges = {{
    {0.672f, 0.070f, 0.016f, 24, 5, 41, 1.0f, rgb(44, 70, 44), 0.10f, 9, 16},
    {0.650f, 0.150f, 0.030f, 15, 5, 31, 1.3f, rgb(56, 86, 86), 0.26f, 9, 9},
    {0.640f, 0.270f, 0.050f, 11, 6, 21, 1.7f, rgb(104, 104, 128), 0.38f, 0.70f, 0},
    {0.630f, 0.420f, 0.080f, 7, 7, 11, 2.1f, rgb(150, 140, 160), 0.50f, 0.42f, 0},
}};

float gauss(float d, float width) { return std::exp(-(d * d) / (width * width)); }

class WideScene {
 public:
  WideScene(int w, int h) : w_(w), h_(h), s_(static_cast<float>(h) / 900.0f) {
    col_.resize(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
      Column& c = col_[static_cast<size_t>(x)];
      c.t = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
      const float phi = 2 * kPi * (c.t - kSunT);
      c.toward_sun = 0.5f + 0.5f * std::cos(phi);
      c.side = std::sin(phi);
    }
    for (size_t r = 0; r < kRanges.size(); ++r)
      make_profile(r);
    make_shore();
    for (int x = 0; x < w; ++x)
      col_[static_cast<size_t>(x)].horizon = sky(x, kWater * static_cast<float>(h) - 0.05f * static_cast<float>(h));
  }

  Panorama paint() {
    img_ = QImage(w_, h_, QImage::Format_RGB32);
    const int water = static_cast<int>(kWater * static_cast<float>(h_));
    for_rows(0, water, [this](int y) { land_row(y); });
    paint_village();
    for_rows(water, h_, [this, water](int y) { water_row(y, water); });
    paint_boat();
    for_rows(shore_top_, h_, [this](int y) { meadow_row(y); });
    paint_foreground();
    paint_birds();
    return {img_, spots()};
  }

 private:
  struct Column {
    float t = 0;           // place around the turn
    float toward_sun = 0;  // 1 facing the sun, 0 with the sun behind
    float side = 0;        // > 0: sun on the left of this view
    Rgb horizon;           // sky just above the far shore, for haze
    std::array<float, kRanges.size()> crest{};  // crest y of each range
    float shore = 0;       // y where the near meadow starts
  };

  float H(float f) const { return f * static_cast<float>(h_); }
  const Column& col(int x) const { return col_[static_cast<size_t>(wrap(x, w_))]; }
  float px(float t) const { return t * static_cast<float>(w_); }
  // Noise cells per turn for features about `size` pixels (at 900 px) wide.
  int cells(float size) const {
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(w_) / (size * s_))));
  }

  void make_profile(size_t r) {
    const RangeStyle& st = kRanges[r];
    std::vector<float> p(static_cast<size_t>(w_));
    float lo = 1, hi = 0;
    for (int x = 0; x < w_; ++x) {
      const float t = col(x).t;
      float v = st.sharp > 1.2f ? 0.65f * ridged1(t, st.cells, st.octaves, st.seed) +
                                      0.35f * fbm1(t, st.cells, st.octaves, st.seed + 7)
                                : fbm1(t, st.cells, st.octaves, st.seed);
      p[static_cast<size_t>(x)] = v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    const float tree_h = st.trees * s_;
    const int tree_cells = st.trees > 0 ? cells(st.trees * 0.55f) : 1;
    for (int x = 0; x < w_; ++x) {
      Column& c = col_[static_cast<size_t>(x)];
      float v = std::pow((p[static_cast<size_t>(x)] - lo) / (hi - lo), st.sharp);
      // The sun sets into a saddle; the village lies on a flat shore.
      v *= 1 - 0.6f * gauss(wrap_delta(c.t, kSunT, 1), 0.07f);
      if (r == 0)
        v *= 1 - 0.95f * gauss(wrap_delta(c.t, kVillageT, 1), 0.018f);
      float crest = H(st.foot) - H(st.min_height) - H(st.height - st.min_height) * v;
      if (st.trees > 0) {
        const float forest = smooth(0.42f, 0.5f, fbm1(c.t, cells(400), 3, st.seed + 3));
        const float village = r == 0 ? 1 - gauss(wrap_delta(c.t, kVillageT, 1), 0.02f) : 1;
        crest -= forest * village * tree_spikes(c.t, tree_cells, tree_h, st.seed);
      }
      c.crest[r] = crest;
    }
  }

  // Outline of a row of firs: the height of the tree tips above the ground.
  float tree_spikes(float t, int n, float tree_h, std::uint32_t seed) const {
    const float u = t * static_cast<float>(n);
    const int i = static_cast<int>(std::floor(u));
    float best = 0;
    for (int k = i - 1; k <= i + 1; ++k) {
      const auto cell = static_cast<std::uint32_t>(wrap(k, n));
      const float centre = static_cast<float>(k) + 0.5f + 0.6f * (rand01(cell, 1, seed) - 0.5f);
      const float hgt = tree_h * (0.55f + 0.45f * rand01(cell, 2, seed));
      const float half = hgt * 0.27f;
      const float d = std::abs(u - centre) * static_cast<float>(w_) / static_cast<float>(n);
      best = std::max(best, hgt * (1 - d / half));
    }
    return best;
  }

  void make_shore() {
    shore_top_ = h_;
    for (int x = 0; x < w_; ++x) {
      Column& c = col_[static_cast<size_t>(x)];
      float y = H(0.815f) + H(0.07f) * (fbm1(c.t, 5, 4, 77) - 0.5f);
      y -= H(0.075f) * gauss(wrap_delta(c.t, kChapelT, 1), 0.03f);
      c.shore = y;
      shore_top_ = std::min(shore_top_, static_cast<int>(y));
    }
  }

  // ---- sky

  Rgb sky(int x, float y) const {
    const Column& c = col(x);
    const float e = clamp01((H(kWater) - y) / H(kWater));  // 0 horizon .. 1 top
    const float sun = c.toward_sun;
    const float sun2 = sun * sun * sun;
    const Rgb top = mix(rgb(34, 58, 118), rgb(52, 62, 120), 1 - sun);
    const Rgb mid = mix(mix(rgb(110, 136, 190), rgb(150, 150, 196), 1 - sun), rgb(236, 186, 150), sun2);
    const Rgb low = mix(mix(rgb(170, 172, 204), rgb(214, 176, 186), 1 - sun), rgb(255, 196, 118), sun2);
    Rgb col = e < 0.35f ? mix(low, mid, smooth(0, 0.35f, e)) : mix(mid, top, smooth(0.35f, 1, e));
    // Opposite the sun: the pink band over the earth's blue shadow.
    const float away = (1 - sun) * (1 - sun);
    col = mix(col, rgb(228, 170, 184), away * 0.55f * gauss(e - 0.2f, 0.1f));
    col = mix(col, rgb(128, 140, 178), away * 0.5f * smooth(0.1f, 0.0f, e));
    // Glow around the sun and the disc itself.
    const float dx = wrap_delta(static_cast<float>(x), px(kSunT), static_cast<float>(w_)) / H(1);
    const float dy = (y - H(kSunY)) / H(1);
    const float d = std::sqrt(dx * dx + dy * dy);
    col = col + rgb(255, 170, 90) * (0.45f * std::exp(-d / 0.12f)) + rgb(255, 226, 170) * (0.5f * std::exp(-d / 0.025f));
    if (d < kSunRadius)
      col = mix(col, rgb(255, 246, 222), smooth(kSunRadius, kSunRadius * 0.85f, d));
    return col;
  }

  float cloud_density(float t, float y) const {
    const float v = y / H(0.075f);
    const float n = fbm2(t, v, cells(520), 5, 5);
    // Clouds gather in a band over the mountains, thin near the zenith.
    const float band = gauss((y / H(1)) - 0.25f, 0.16f);
    return smooth(0.5f, 0.7f, n * (0.75f + 0.45f * band));
  }

  Rgb sky_with_clouds(int x, float y) const {
    Rgb col = sky(x, y);
    const Column& c = col_[static_cast<size_t>(x)];
    const float dens = cloud_density(c.t, y);
    if (dens <= 0)
      return col;
    // Lit from below by the low sun: the underside of a cloud catches it.
    const float below = cloud_density(c.t, y + H(0.018f));
    const float lit = smooth(-0.05f, 0.25f, dens - below);
    const float sun = c.toward_sun;
    const Rgb bright = mix(rgb(244, 168, 176), rgb(255, 206, 130), sun * sun);
    const Rgb shade = mix(rgb(124, 112, 150), rgb(98, 78, 108), sun * sun);
    Rgb cloud = mix(shade, bright, 0.25f + 0.75f * lit);
    // Thin edges near the sun shine through.
    const float dx = wrap_delta(static_cast<float>(x), px(kSunT), static_cast<float>(w_)) / H(1);
    const float near = std::exp(-std::abs(dx) / 0.2f) * gauss((y - H(kSunY)) / H(1), 0.3f);
    cloud = mix(cloud, rgb(255, 232, 180), near * (1 - dens) * 0.9f);
    return mix(col, cloud, dens * 0.92f);
  }

  // ---- mountains

  Rgb range_pixel(int x, int y, size_t r) const {
    const RangeStyle& st = kRanges[r];
    const Column& c = col_[static_cast<size_t>(x)];
    const float fy = static_cast<float>(y);
    const float depth = fy - c.crest[r];
    const float elev = clamp01((H(st.foot) - fy) / H(st.height));
    const bool forest = st.trees > 0;
    // Light from the side the sun is on; facing away from it, a little from
    // the right, so the faces still show.
    const float side = c.side + 0.4f * (1 - std::abs(c.side));
    // Big faces follow the crest's slope; deeper down, wider ridges count.
    const int k = std::clamp(static_cast<int>(2 + depth * 0.5f), 2, static_cast<int>(120 * s_) + 2);
    const float slope = (col(x + k).crest[r] - col(x - k).crest[r]) / static_cast<float>(2 * k);
    const float face = std::clamp(-slope * side * 3.0f, -1.0f, 1.0f);
    // Ribs and gullies running down the faces, lit on one flank.
    const float rib_w = (forest ? 10.0f : 24.0f) * s_;
    const float v = fy / ((forest ? 14.0f : 44.0f) * s_);
    const int rc = cells(rib_w);
    // Ribs fan out from the summits: down the left flank of a peak they
    // lean left, down the right flank right.
    const int kl = static_cast<int>(70 * s_) + 1;
    const float flank = std::tanh(3 * (col(x + kl).crest[r] - col(x - kl).crest[r]) / static_cast<float>(2 * kl));
    const float lean = -flank * std::min(depth, 130 * s_) * 0.6f / static_cast<float>(w_);
    const float warp = lean + 0.5f * (fbm2(c.t, v * 0.5f, cells(rib_w * 4), 2, st.seed + 21) - 0.5f) / static_cast<float>(rc);
    const float step = 1.5f / static_cast<float>(w_);
    const float rib = ribs(c.t + warp, v, rc, st.seed);
    const float rib_slope = (ribs(c.t + warp + step, v, rc, st.seed) - ribs(c.t + warp - step, v, rc, st.seed)) *
                            (rib_w / 3.0f);
    const float detail = std::clamp(rib_slope * side * 2.2f, -1.0f, 1.0f);
    const float front = 1 - c.toward_sun;
    const float fade_down = 1 - 0.6f * smooth(0, 260 * s_, depth);
    float light = 0.3f + 0.32f * front + 0.3f * face + (0.26f * detail + 0.12f * (rib - 0.5f)) * fade_down;
    light = clamp01(light);

    // Rock above, pasture or forest below.
    const Rgb low = forest ? st.rock * rgb(240, 260, 230) : mix(st.rock, rgb(96, 112, 84), 0.5f);
    const Rgb base = mix(low, st.rock, smooth(0.1f, 0.45f, elev));
    Rgb col = mix(base * rgb(140, 150, 220) * 0.5f, base * rgb(300, 250, 215), light);
    if (st.snowline < 1) {
      const float patchy = fbm2(c.t, fy / (40 * s_), cells(60), 3, st.seed + 13);
      // Snow lies in the gullies and on the gentler flanks.
      const float cover = elev + 0.3f * (patchy - 0.5f) + 0.22f * (0.5f - rib) - 0.06f * std::abs(face);
      const float snow = smooth(st.snowline, st.snowline + 0.04f, cover);
      const Rgb glow = mix(rgb(255, 246, 238), rgb(255, 184, 176), front * 0.85f);
      const Rgb snow_col = mix(rgb(118, 126, 178), glow, smooth(0.25f, 0.75f, light));
      col = mix(col, snow_col, snow);
    }
    // A bright rim along the crest on the sun side.
    const float rim = c.toward_sun * c.toward_sun * std::exp(-depth / (1.6f * s_));
    col = mix(col, rgb(255, 214, 150), rim * 0.8f);
    // Valley mist toward the foot, then the air between us and the range.
    const float mist = 0.65f * smooth(0.4f, 1.0f, depth / std::max(1.0f, H(st.foot) - c.crest[r]));
    return mix(col, c.horizon, std::min(1.0f, st.haze + mist * (1 - st.haze)));
  }

  void land_row(int y) {
    auto* line = reinterpret_cast<QRgb*>(img_.scanLine(y));
    const float fy = static_cast<float>(y);
    for (int x = 0; x < w_; ++x) {
      const Column& c = col_[static_cast<size_t>(x)];
      Rgb px = {};
      bool land = false;
      for (size_t r = 0; r < kRanges.size(); ++r)
        if (fy >= c.crest[r]) {
          px = range_pixel(x, y, r);
          land = true;
          break;
        }
      if (!land)
        px = sky_with_clouds(x, fy);
      line[x] = to_qrgb(px, rand01(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 3) - 0.5f);
    }
  }

  // ---- water

  void water_row(int y, int water) {
    auto* line = reinterpret_cast<QRgb*>(img_.scanLine(y));
    const float dy = static_cast<float>(y - water) + 0.5f;
    const float near = dy / H(1 - kWater);  // 0 at the far shore .. 1 at the bottom
    const float v = 8 * std::log1p(dy / (8 * s_));  // ripples widen toward us
    for (int x = 0; x < w_; ++x) {
      const Column& c = col_[static_cast<size_t>(x)];
      const float wave = noise2(c.t * static_cast<float>(cells(180)), v, cells(180), 61) - 0.5f;
      const float sx = static_cast<float>(x) + wave * (2 + 18 * near) * s_;
      const int src_y = std::clamp(water - 1 - static_cast<int>(dy * (1 + 0.04f * wave)), 0, water - 1);
      const auto* src = reinterpret_cast<const QRgb*>(img_.constScanLine(src_y));
      Rgb col = from_qrgb(src[wrap(static_cast<int>(std::lround(sx)), w_)]);
      const Rgb deep = mix(rgb(18, 40, 56), rgb(44, 34, 52), c.toward_sun);
      col = mix(col * 0.9f, deep, 0.12f + 0.3f * near);
      // Long light streaks where the surface tilts toward the bright sky.
      const float streak = smooth(0.7f, 0.86f, noise2(c.t * static_cast<float>(cells(320)), v * 2.5f, cells(320), 62));
      col = mix(col, c.horizon, streak * 0.3f);
      // The sun's glitter path.
      const float gx = wrap_delta(static_cast<float>(x), px(kSunT), static_cast<float>(w_)) / H(1);
      const float path = gauss(gx, 0.012f + 0.09f * near);
      if (path > 0.01f) {
        const float sparkle = smooth(0.6f, 0.9f, noise2(c.t * static_cast<float>(cells(9 + 16 * near)), v * 6.3f, cells(9 + 16 * near), 63));
        col = col + rgb(255, 200, 130) * (path * (0.22f + 0.9f * sparkle));
      }
      line[x] = to_qrgb(col, rand01(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 4) - 0.5f);
    }
  }

  // ---- near shore

  // Centre of the footpath from the bottom edge up to the chapel door, or
  // a negative width where the row has no path.
  std::pair<float, float> path_at(float y) const {
    const float top = col(static_cast<int>(px(kChapelT))).shore + 6 * s_;
    if (y < top)
      return {0, -1};
    const float f = (y - top) / (H(1) - top);
    const float x = px(kChapelT) - 4 * s_ - H(0.5f) * f * f + H(0.06f) * std::sin(f * 5.0f);
    return {x, (3 + 130 * f) * s_};
  }

  void meadow_row(int y) {
    auto* line = reinterpret_cast<QRgb*>(img_.scanLine(y));
    const float fy = static_cast<float>(y);
    const auto [path_x, path_w] = path_at(fy);
    for (int x = 0; x < w_; ++x) {
      const Column& c = col_[static_cast<size_t>(x)];
      if (fy < c.shore)
        continue;
      const float below = (fy - c.shore) / s_;  // pixels at 900 px below the edge
      const float depth = clamp01((fy - c.shore) / (H(1) - c.shore));
      // Blades get taller toward us; swells of the ground catch the light.
      const float grass = fbm2(c.t, fy / ((3 + 14 * depth) * s_), cells(2.5f + 6 * depth), 3, 71);
      const float swell = fbm2(c.t, fy / H(0.06f), cells(340), 3, 72);
      const float front = 1 - c.toward_sun;
      float light = 0.22f + 0.42f * front + 0.55f * (grass - 0.5f) + 0.7f * (swell - 0.5f);
      light = clamp01(light) * (1 - 0.45f * depth);
      const Rgb dark = rgb(26, 40, 30);
      const Rgb sunny = mix(rgb(128, 146, 64), rgb(196, 168, 84), front * (1 - 0.6f * depth));
      Rgb col = mix(dark, sunny, light);
      // Reeds and stones along the water's edge.
      if (below < 5) {
        const float stones = rand01(static_cast<std::uint32_t>(x / std::max(1, static_cast<int>(3 * s_))), 0, 73);
        col = mix(col, mix(rgb(70, 60, 48), rgb(170, 150, 120), stones * front), 0.7f * smooth(5, 1, below));
      }
      if (path_w > 0) {
        const float d = std::abs(wrap_delta(static_cast<float>(x), path_x, static_cast<float>(w_)));
        const float on = smooth(path_w * 0.5f, path_w * 0.5f - 1.5f * s_ - 0.1f * path_w, d + (grass - 0.5f) * path_w * 0.3f);
        const Rgb earth = mix(rgb(92, 76, 58), rgb(206, 176, 128), clamp01(0.35f + 0.5f * front + 0.4f * (grass - 0.5f)));
        col = mix(col, earth * (1 - 0.35f * depth), on);
      }
      // A few blossoms in the grass.
      const float bloom = rand01(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 74);
      if (bloom > 0.997f - 0.004f * depth && below > 10) {
        const std::uint32_t kind = hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 75) % 3;
        const Rgb petals[3] = {rgb(250, 246, 232), rgb(252, 214, 70), rgb(176, 130, 210)};
        col = mix(col, petals[kind], 0.5f + 0.4f * front);
      }
      line[x] = to_qrgb(col, rand01(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 5) - 0.5f);
    }
  }

  // ---- objects

  // Draws `draw(p, x)` at x and one turn to either side, so an object on
  // the edge shows its other part at the opposite edge.
  template <class Fn>
  void wrapped(float x, const Fn& draw) {
    QPainter p(&img_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (float off : {-static_cast<float>(w_), 0.0f, static_cast<float>(w_)})
      draw(p, x + off);
  }

  static QColor qc(Rgb c) { return QColor(to_qrgb(c)); }

  // A lit and a shaded version of a colour for an object at column x.
  Rgb lit(Rgb base, int x, float amount) const {
    const Column& c = col(x);
    return mix(base * rgb(150, 150, 190) * 0.6f, base * rgb(290, 250, 215), clamp01(0.2f + 0.6f * (1 - c.toward_sun) + amount));
  }

  void house(QPainter& p, float x, float ground, float w, float h, float roof, Rgb wall, Rgb tile, bool window_lit,
             int col_x, float haze) {
    const Column& c = col(col_x);
    auto hz = [&](Rgb v) { return qc(mix(v, c.horizon, haze)); };
    p.setBrush(hz(lit(wall, col_x, 0.1f)));
    p.drawRect(QRectF(x, ground - h, w, h));
    p.setBrush(hz(lit(wall, col_x, -0.35f)));
    p.drawRect(QRectF(c.side > 0 ? x + w * 0.62f : x, ground - h, w * 0.38f, h));
    p.setBrush(hz(lit(tile, col_x, 0)));
    p.drawPolygon(QPolygonF({QPointF(x - w * 0.12f, ground - h), QPointF(x + w * 0.5f, ground - h - roof),
                             QPointF(x + w * 1.12f, ground - h)}));
    if (window_lit) {
      p.setBrush(qc(mix(rgb(255, 206, 110), c.horizon, haze * 0.5f)));
      p.drawRect(QRectF(x + w * 0.2f, ground - h * 0.62f, std::max(1.0f, w * 0.16f), std::max(1.0f, h * 0.22f)));
    }
  }

  void paint_village() {
    const float ground = H(kWater) - 0.6f * s_;
    const float cx = px(kVillageT);
    const int cxi = static_cast<int>(cx);
    wrapped(cx, [&](QPainter& p, float x) {
      // Houses along the shore, the church in their middle.
      for (int i = 0; i < 11; ++i) {
        const float r1 = rand01(static_cast<std::uint32_t>(i), 1, 90), r2 = rand01(static_cast<std::uint32_t>(i), 2, 90);
        const float hx = x + (static_cast<float>(i) - 5.5f) * 17 * s_ + r1 * 6 * s_;
        const float back = (i % 2) * 5 * s_;  // a second row a little higher up
        const Rgb wall = r2 > 0.5f ? rgb(238, 228, 206) : rgb(226, 206, 170);
        const Rgb tile = r1 > 0.4f ? rgb(150, 62, 44) : rgb(104, 72, 58);
        house(p, hx, ground - back, (10 + 6 * r2) * s_, (7 + 4 * r1) * s_, 5 * s_, wall, tile, r1 > 0.45f,
              static_cast<int>(hx), 0.12f + back / (40 * s_));
      }
      const float tx = x + 4 * s_;
      house(p, tx - 18 * s_, ground, 22 * s_, 12 * s_, 7 * s_, rgb(242, 236, 222), rgb(120, 64, 52), false, cxi, 0.1f);
      p.setBrush(qc(mix(lit(rgb(244, 238, 226), cxi, 0.1f), col(cxi).horizon, 0.1f)));
      p.drawRect(QRectF(tx, ground - 40 * s_, 7 * s_, 40 * s_));
      p.setBrush(qc(mix(rgb(62, 90, 82), col(cxi).horizon, 0.15f)));
      p.drawPolygon(QPolygonF({QPointF(tx - 0.8f * s_, ground - 40 * s_), QPointF(tx + 3.5f * s_, ground - 58 * s_),
                               QPointF(tx + 7.8f * s_, ground - 40 * s_)}));
    });
    church_top_ = QPoint(cxi + static_cast<int>(7.5f * s_), static_cast<int>(ground - 50 * s_));
  }

  void paint_boat() {
    const float cx = px(kBoatT);
    const float y = H(kBoatY);
    const int cxi = static_cast<int>(cx);
    const float len = 34 * s_;
    wrapped(cx, [&](QPainter& p, float x) {
      // Reflection first, then rings on the water, then the boat.
      p.setBrush(qc(mix(rgb(30, 26, 30), col(cxi).horizon, 0.25f)));
      p.drawPolygon(QPolygonF({QPointF(x - len / 2, y), QPointF(x + len / 2, y), QPointF(x + len * 0.4f, y + 4 * s_),
                               QPointF(x - len * 0.4f, y + 4 * s_)}));
      p.drawRect(QRectF(x - 2 * s_, y + 3 * s_, 4 * s_, 9 * s_));
      p.setPen(QPen(qc(mix(col(cxi).horizon, rgb(255, 255, 255), 0.2f)), std::max(0.6f, 0.8f * s_)));
      p.setBrush(Qt::NoBrush);
      for (int i = 1; i <= 3; ++i)
        p.drawEllipse(QPointF(x, y + 1 * s_), len * (0.55f + 0.3f * static_cast<float>(i)), 2.0f * s_ * static_cast<float>(i));
      p.setPen(Qt::NoPen);
      p.setBrush(qc(lit(rgb(120, 70, 42), cxi, 0)));
      p.drawPolygon(QPolygonF({QPointF(x - len / 2, y - 5 * s_), QPointF(x + len / 2, y - 5 * s_),
                               QPointF(x + len * 0.4f, y), QPointF(x - len * 0.4f, y)}));
      // Someone fishing: body, head, rod.
      p.setBrush(qc(lit(rgb(60, 70, 110), cxi, 0)));
      p.drawRect(QRectF(x - 2 * s_, y - 14 * s_, 5 * s_, 9 * s_));
      p.setBrush(qc(lit(rgb(200, 150, 120), cxi, 0)));
      p.drawEllipse(QPointF(x + 0.5f * s_, y - 16.5f * s_), 2.4f * s_, 2.4f * s_);
      p.setPen(QPen(qc(rgb(40, 30, 24)), std::max(0.5f, 0.7f * s_)));
      p.drawLine(QPointF(x + 2 * s_, y - 10 * s_), QPointF(x + 26 * s_, y - 26 * s_));
      p.setPen(QPen(qc(rgb(200, 200, 200)), std::max(0.3f, 0.4f * s_)));
      p.drawLine(QPointF(x + 26 * s_, y - 26 * s_), QPointF(x + 30 * s_, y));
      p.setPen(Qt::NoPen);
    });
    boat_ = QPoint(cxi, static_cast<int>(y - 6 * s_));
  }

  // Toward the light: -1 left, +1 right.
  float light_dir(int col_x) const { return col(col_x).side > 0 ? -1.0f : 1.0f; }

  void fir(QPainter& p, float x, float ground, float height, int col_x, std::uint32_t seed) {
    const Rgb needles = rgb(30, 58, 38);
    const float toward = light_dir(col_x);
    p.setBrush(qc(lit(rgb(70, 48, 34), col_x, -0.3f)));
    p.drawRect(QRectF(x - height * 0.02f, ground - height * 0.2f, height * 0.04f, height * 0.2f));
    // One flank from the tip down: a branch tip, then back in toward the
    // trunk, layer by layer. `shrink` < 1 gives a slimmer inner copy.
    const int layers = 15;
    auto flank = [&](float dir, float shrink, std::uint32_t salt) {
      std::vector<QPointF> pts;
      for (int i = 0; i < layers; ++i) {
        const float f = static_cast<float>(i + 1) / layers;
        const float r = rand01(seed, static_cast<std::uint32_t>(i) + salt, 81);
        const float y = ground - height * (1 - 0.86f * f);
        const float reach = height * (0.03f + 0.22f * f) * (0.75f + 0.5f * r) * shrink;
        pts.emplace_back(x + dir * reach, y + height * 0.035f * f);
        pts.emplace_back(x + dir * reach * 0.35f, y - height * 0.012f);
      }
      return pts;
    };
    auto outline = [&](float shrink, bool both) {
      QPolygonF poly;
      poly << QPointF(x, ground - height);
      for (const QPointF& q : flank(toward, shrink, 0))
        poly << q;
      if (both) {
        auto other = flank(-toward, shrink, 100);
        for (auto it = other.rbegin(); it != other.rend(); ++it)
          poly << *it;
      } else {
        poly << QPointF(x, ground - height * 0.15f);
      }
      return poly;
    };
    p.setBrush(qc(lit(needles, col_x, -0.3f)));
    p.drawPolygon(outline(1, true));
    p.setBrush(qc(lit(needles, col_x, 0.05f + 0.15f * std::abs(col(col_x).side))));
    p.drawPolygon(outline(0.9f, false));
    // Tufts of needles catching the light.
    QColor tuft = qc(lit(needles * 1.3f, col_x, 0.35f));
    tuft.setAlpha(150);
    p.setBrush(tuft);
    for (int i = 0; i < 40; ++i) {
      const float f = rand01(seed, static_cast<std::uint32_t>(i), 85);
      const float y = ground - height * (1 - 0.86f * f);
      const float reach = height * (0.03f + 0.2f * f);
      const float ox = toward * reach * (0.2f + 0.7f * rand01(seed, static_cast<std::uint32_t>(i), 86));
      p.drawEllipse(QPointF(x + ox, y), height * 0.018f, height * 0.008f);
    }
  }

  void broadleaf(QPainter& p, float x, float ground, float height, int col_x, std::uint32_t seed) {
    const float toward = light_dir(col_x);
    const Rgb leaves = rgb(54, 84, 40);
    p.setBrush(qc(lit(rgb(76, 58, 44), col_x, -0.3f)));
    p.drawPolygon(QPolygonF({QPointF(x - height * 0.04f, ground), QPointF(x - height * 0.012f, ground - height * 0.6f),
                             QPointF(x + height * 0.012f, ground - height * 0.6f), QPointF(x + height * 0.04f, ground)}));
    p.setPen(QPen(qc(lit(rgb(76, 58, 44), col_x, -0.3f)), height * 0.012f));
    p.drawLine(QPointF(x, ground - height * 0.4f), QPointF(x - height * 0.14f, ground - height * 0.6f));
    p.drawLine(QPointF(x, ground - height * 0.45f), QPointF(x + height * 0.16f, ground - height * 0.68f));
    p.setPen(Qt::NoPen);
    // Three lobes make the crown; each clump is painted dark, then lit
    // toward the light and from above.
    const QPointF lobes[3] = {{x - height * 0.14f, ground - height * 0.6f}, {x + height * 0.15f, ground - height * 0.64f},
                              {x, ground - height * 0.8f}};
    const float radius = height * 0.2f;
    const int clumps = 70;
    for (int pass = 0; pass < 3; ++pass) {
      for (int i = 0; i < clumps; ++i) {
        const auto ii = static_cast<std::uint32_t>(i);
        const QPointF& lobe = lobes[i % 3];
        const float a = rand01(seed, ii, 82) * 2 * kPi;
        const float rr = std::sqrt(rand01(seed, ii, 83));
        const float ox = std::cos(a) * rr, oy = std::sin(a) * rr * 0.85f;
        const float facing = ox * toward - oy * 0.8f;  // -1.8 .. 1.8
        if (pass > 0 && facing < -0.4f + 0.6f * static_cast<float>(pass))
          continue;
        const float shift = 0.12f * static_cast<float>(pass);
        const float size = radius * (0.32f - 0.07f * static_cast<float>(pass)) * (0.8f + 0.4f * rand01(seed, ii, 84));
        p.setBrush(qc(lit(leaves, col_x, -0.35f + 0.3f * static_cast<float>(pass) + 0.08f * facing)));
        p.drawEllipse(QPointF(lobe.x() + (ox + shift * toward) * radius, lobe.y() + (oy - shift) * radius), size,
                      size * 0.85f);
      }
    }
  }

  // The long evening shadow of something `height` tall standing at x,
  // lying on the meadow away from the sun.
  void shadow(QPainter& p, float x, float ground, float height, int col_x) {
    const Column& c = col(col_x);
    const float cos_sun = 2 * c.toward_sun - 1;
    const float len = height * 2.4f;
    const QPointF tip(x - c.side * len, ground + cos_sun * len * 0.22f);
    const float half = height * 0.1f;
    p.setBrush(QColor(10, 20, 30, 70));
    p.drawPolygon(QPolygonF({QPointF(x - half * 0.4f, ground), QPointF(x - half, (ground * 2 + tip.y()) / 3),
                             tip, QPointF(x + half, (ground * 2 + tip.y()) / 3), QPointF(x + half * 0.4f, ground)}));
  }

  void boulder(QPainter& p, float x, float ground, float size, int col_x, std::uint32_t seed) {
    const float toward = light_dir(col_x);
    QPolygonF rock;
    for (int i = 0; i < 9; ++i) {
      const float a = kPi + kPi * static_cast<float>(i) / 8;  // the upper half
      const float r = size * (0.75f + 0.35f * rand01(seed, static_cast<std::uint32_t>(i), 87));
      rock << QPointF(x + std::cos(a) * r * 1.3f, ground + std::sin(a) * r * 0.8f);
    }
    p.setBrush(qc(lit(rgb(120, 116, 108), col_x, -0.3f)));
    p.drawPolygon(rock);
    QPolygonF face;
    face << QPointF(x, ground - size * 0.7f);
    for (int i = 0; i < rock.size(); ++i)
      if ((rock[i].x() - x) * toward > 0)
        face << QPointF(x + (rock[i].x() - x) * 0.92f, rock[i].y() + size * 0.05f);
    face << QPointF(x + toward * size * 0.2f, ground);
    p.setBrush(qc(lit(rgb(150, 144, 132), col_x, 0.2f)));
    p.drawPolygon(face);
  }

  // A cluster of flowers, bigger toward the bottom edge.
  void flowers(QPainter& p, float x, float y, float size, std::uint32_t seed) {
    const Rgb petals[4] = {rgb(250, 246, 232), rgb(252, 214, 70), rgb(176, 120, 214), rgb(230, 92, 80)};
    const Rgb colour = petals[hash(seed, 0, 88) % 4];
    for (int i = 0; i < 30; ++i) {
      const auto ii = static_cast<std::uint32_t>(i);
      const float ox = (rand01(seed, ii, 89) - 0.5f) * size * 18, oy = (rand01(seed, ii, 90) - 0.5f) * size * 5;
      p.setBrush(qc(colour * (0.75f + 0.3f * rand01(seed, ii, 91))));
      p.drawEllipse(QPointF(x + ox, y + oy), size, size * 0.8f);
    }
  }

  QPainterPath meadow_clip() const {
    QPainterPath path;
    path.moveTo(-1, H(1) + 1);
    const int step = std::max(1, static_cast<int>(3 * s_));
    for (int x = 0; x <= w_ + step; x += step)
      path.lineTo(x, col(x).shore + 1);
    path.lineTo(w_ + step, H(1) + 1);
    path.closeSubpath();
    return path;
  }

  void paint_foreground() {
    // Chapel on the point.
    const float cx = px(kChapelT);
    const int cxi = static_cast<int>(cx);
    const float ground = col(cxi).shore + 7 * s_;
    wrapped(cx, [&](QPainter& p, float x) {
      house(p, x - 24 * s_, ground, 44 * s_, 24 * s_, 16 * s_, rgb(246, 240, 228), rgb(126, 56, 44), false, cxi, 0);
      const float tx = x + 16 * s_, tw = 15 * s_;
      p.setBrush(qc(lit(rgb(248, 242, 230), cxi, 0.15f)));
      p.drawRect(QRectF(tx, ground - 58 * s_, tw, 58 * s_));
      p.setBrush(qc(lit(rgb(248, 242, 230), cxi, -0.35f)));
      p.drawRect(QRectF(col(cxi).side > 0 ? tx + tw * 0.6f : tx, ground - 58 * s_, tw * 0.4f, 58 * s_));
      p.setBrush(qc(rgb(40, 36, 40)));
      p.drawEllipse(QPointF(tx + tw / 2, ground - 47 * s_), 3 * s_, 4 * s_);
      // Onion dome in green copper, with a small cross.
      QPainterPath dome;
      const float b = ground - 58 * s_;
      dome.moveTo(tx - 1.5f * s_, b);
      dome.cubicTo(tx - 6 * s_, b - 10 * s_, tx + tw * 0.5f - 2 * s_, b - 14 * s_, tx + tw * 0.5f, b - 24 * s_);
      dome.cubicTo(tx + tw * 0.5f + 2 * s_, b - 14 * s_, tx + tw + 6 * s_, b - 10 * s_, tx + tw + 1.5f * s_, b);
      dome.closeSubpath();
      p.setBrush(qc(lit(rgb(72, 126, 108), cxi, 0.05f)));
      p.drawPath(dome);
      p.setPen(QPen(qc(rgb(60, 50, 40)), std::max(0.6f, 1.2f * s_)));
      p.drawLine(QPointF(tx + tw / 2, b - 24 * s_), QPointF(tx + tw / 2, b - 33 * s_));
      p.drawLine(QPointF(tx + tw / 2 - 3 * s_, b - 29 * s_), QPointF(tx + tw / 2 + 3 * s_, b - 29 * s_));
      p.setPen(Qt::NoPen);
      p.setBrush(qc(rgb(70, 50, 40)));
      p.drawRect(QRectF(x - 6 * s_, ground - 14 * s_, 7 * s_, 14 * s_));
    });
    chapel_ = QPoint(cxi + static_cast<int>(23 * s_), static_cast<int>(ground - 60 * s_));

    // Trees on the near shore: firs alone and in groups, one linden.
    struct TreeAt {
      float t, height, below;  // place, height and foot below the edge, fractions of the height
      bool broad;
    };
    const TreeAt trees[] = {
        {0.035f, 0.36f, 0.10f, false}, {0.048f, 0.27f, 0.07f, false}, {0.0f, 0.31f, 0.12f, false},
        {0.130f, 0.22f, 0.03f, false}, {0.205f, 0.30f, 0.14f, true},  {0.395f, 0.25f, 0.05f, false},
        {0.412f, 0.33f, 0.11f, false}, {0.628f, 0.26f, 0.06f, true},  {0.742f, 0.26f, 0.06f, false},
        {0.858f, 0.40f, 0.15f, false}, {0.874f, 0.30f, 0.10f, false}, {0.889f, 0.22f, 0.05f, false},
    };
    const QPainterPath clip = meadow_clip();
    for (int i = 0; i < 200; ++i) {
      const auto ii = static_cast<std::uint32_t>(i);
      const float x = px(rand01(ii, 1, 96));
      const float shore = col(static_cast<int>(x)).shore;
      const float f = rand01(ii, 2, 96);
      const float y = shore + (H(1) - shore) * (0.15f + 0.85f * f);
      wrapped(x, [&](QPainter& p, float xx) { flowers(p, xx, y, (0.8f + 3.0f * f * f) * s_, ii); });
    }
    const float rocks[][3] = {{0.09f, 0.12f, 22}, {0.1f, 0.15f, 12}, {0.318f, 0.08f, 16}, {0.52f, 0.16f, 30},
                              {0.535f, 0.17f, 14}, {0.79f, 0.07f, 18}, {0.962f, 0.15f, 26}};
    for (size_t i = 0; i < std::size(rocks); ++i) {
      const float x = px(rocks[i][0]);
      const int xi = static_cast<int>(x);
      wrapped(x, [&](QPainter& p, float xx) {
        boulder(p, xx, col(xi).shore + H(rocks[i][1]), rocks[i][2] * s_, xi, static_cast<std::uint32_t>(i));
      });
    }
    for (const TreeAt& tr : trees) {
      const float x = px(tr.t);
      const int xi = static_cast<int>(x);
      wrapped(x, [&](QPainter& p, float xx) {
        p.setClipPath(clip);
        shadow(p, xx, col(xi).shore + H(tr.below), H(tr.height), xi);
      });
    }
    for (size_t i = 0; i < std::size(trees); ++i) {
      const TreeAt& tr = trees[i];
      const float x = px(tr.t);
      const int xi = static_cast<int>(x);
      const float foot = col(xi).shore + H(tr.below);
      wrapped(x, [&](QPainter& p, float xx) {
        if (tr.broad)
          broadleaf(p, xx, foot, H(tr.height), xi, static_cast<std::uint32_t>(i));
        else
          fir(p, xx, foot, H(tr.height), xi, static_cast<std::uint32_t>(i));
      });
    }
  }

  void paint_birds() {
    wrapped(px(kSunT), [&](QPainter& p, float x) {
      p.setPen(QPen(qc(rgb(50, 36, 44)), std::max(0.6f, 1.3f * s_)));
      p.setBrush(Qt::NoBrush);
      for (int i = 0; i < 6; ++i) {
        const float bx = x + (rand01(static_cast<std::uint32_t>(i), 1, 95) - 0.3f) * H(0.35f);
        const float by = H(0.28f) + rand01(static_cast<std::uint32_t>(i), 2, 95) * H(0.1f);
        const float span = (4 + 3 * rand01(static_cast<std::uint32_t>(i), 3, 95)) * s_;
        QPainterPath bird;
        bird.moveTo(bx - span, by - span * 0.3f);
        bird.quadTo(bx - span * 0.4f, by - span * 0.5f, bx, by);
        bird.quadTo(bx + span * 0.4f, by - span * 0.5f, bx + span, by - span * 0.35f);
        p.drawPath(bird);
      }
    });
  }

  // ---- points of interest

  QPoint highest(size_t r, float from, float to) const {
    int best = static_cast<int>(px(from));
    for (int x = static_cast<int>(px(from)); x < static_cast<int>(px(to)); ++x)
      if (col(x).crest[r] < col(best).crest[r])
        best = x;
    return QPoint(wrap(best, w_), static_cast<int>(col(best).crest[r]) + static_cast<int>(4 * s_));
  }

  std::vector<Spot> spots() const {
    const QPoint summit = highest(3, 0, 1);
    // The second summit: the highest of the middle range well away from it.
    const float away = std::fmod(static_cast<float>(summit.x()) / static_cast<float>(w_) + 0.5f, 1.0f);
    const QPoint second = highest(2, std::max(0.0f, away - 0.2f), std::min(1.0f, away + 0.2f));
    const QPoint sun(static_cast<int>(px(kSunT)), static_cast<int>(H(kSunY)));
    const QPoint glitter(static_cast<int>(px(kSunT)), static_cast<int>(H(0.74f)));
    return {
        {summit, "Der höchste Gipfel ringsum glüht im letzten Abendlicht rosa auf."},
        {second, "Über dem Tal erhebt sich ein zweiter Schneeberg mit steilen Rinnen."},
        {sun, "Die Sonne versinkt in einer Scharte zwischen den Bergen."},
        {church_top_, "Das Dorf am Seeufer mit seiner schlanken Kirche spiegelt sich im Wasser."},
        {glitter, "Auf dem ruhigen See glitzert der Weg des Sonnenlichts."},
        {boat_, "Ein Fischer wartet im Ruderboot auf den Abendfang."},
        {chapel_, "Die kleine Kapelle mit Zwiebelturm steht auf einer grünen Landzunge."},
        {{}, ""},
        {{}, ""},
        {{}, ""},
    };
  }

  int w_, h_;
  float s_;  // scale: picture height / 900
  std::vector<Column> col_;
  int shore_top_ = 0;
  QImage img_;
  QPoint church_top_, boat_, chapel_;
};

}  // namespace

Panorama paint_wide(int width, int height) {
  return WideScene(width, height).paint();
}

}  // namespace sample

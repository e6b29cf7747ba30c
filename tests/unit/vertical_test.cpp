#include "size_range.h"
#include "vertical_layout.h"

#include <gtest/gtest.h>

#include <vector>

using vertikal::tick_vertical;

TEST(VerticalSizeRange, ExamplesWithADisplayHeightOf1060) {
  struct Case {
    const char* name;
    float w, h;
    int min, max, value;
    bool shorter;
  };
  const std::vector<Case> cases = {
      {"1000x8000", 1000, 8000, 13, 194, 100, false},
      {"600x20000: height caps Max, value follows", 600, 20000, 5, 81, 81, false},
      {"800x530: shorter than the display", 800, 530, 200, 400, 200, true},
      {"800x5: m capped at 32000", 800, 5, 16000, 32000, 16000, true},
      {"3000x10000: exactly 30000000 pixels", 3000, 10000, 11, 100, 100, false},
  };
  for (const Case& c : cases) {
    tk::RangeModel bar(25, 200, 100);
    bool longer_called = false;
    const bool shorter =
        form::apply_size_range(bar, c.w, c.h, c.h, 1060.0f, [&] { longer_called = true; });
    EXPECT_EQ(bar.Min(), c.min) << c.name;
    EXPECT_EQ(bar.Max(), c.max) << c.name;
    EXPECT_EQ(bar.Value(), c.value) << c.name;
    EXPECT_EQ(shorter, c.shorter) << c.name;
    EXPECT_EQ(longer_called, c.h > 1060) << c.name;
  }
  EXPECT_EQ(form::pixel_count(3000, 10000), 30000000);
  EXPECT_GT(form::pixel_count(1, 30000001), form::kMaxScaledPixels);
}

namespace {
struct Swing {
  std::vector<float> tops;
  std::int32_t step;
};
Swing run(float top, std::int32_t step, float area, float h, int ticks) {
  Swing r{{}, step};
  for (int i = 0; i < ticks; ++i) {
    tick_vertical(top, r.step, area, h, 1.0f);
    r.tops.push_back(top);
  }
  return r;
}
}  // namespace

TEST(VerticalTick, SwingsBetweenTheEnds) {
  // "K": from the top, up to one pixel past the bottom end (T = -6940), back.
  Swing k = run(0, 1, 1060, 8000, 2 * 6942 + 2);
  EXPECT_FLOAT_EQ(k.tops[0], -1);
  EXPECT_FLOAT_EQ(k.tops[6939], -6940);
  EXPECT_FLOAT_EQ(k.tops[6940], -6941);  // one past the end, once
  EXPECT_FLOAT_EQ(k.tops[6941], -6940);
  EXPECT_FLOAT_EQ(k.tops[6941 + 6939], -1);
  EXPECT_FLOAT_EQ(k.tops[6941 + 6940], 0);  // top end: one tick
  EXPECT_FLOAT_EQ(k.tops[6941 + 6941], -1);
  for (float t : k.tops) {
    ASSERT_LE(t, 0.0f);
    ASSERT_GE(t, -6941.0f);
  }

  // "A": from the bottom end, at most one pixel further, then down.
  Swing a = run(-6940, 1, 1060, 8000, 6943);
  EXPECT_FLOAT_EQ(a.tops[0], -6941);
  EXPECT_FLOAT_EQ(a.tops[1], -6940);
  EXPECT_FLOAT_EQ(a.tops[6941], 0);
  EXPECT_FLOAT_EQ(a.tops[6942], -1);

  // Shorter than the area: "A" rises to the top, then trembles; "K" trembles.
  Swing sa = run(60, 1, 1060, 1000, 64);
  EXPECT_FLOAT_EQ(sa.tops[59], 0);
  EXPECT_FLOAT_EQ(sa.tops[60], -1);
  EXPECT_FLOAT_EQ(sa.tops[61], 0);
  EXPECT_FLOAT_EQ(sa.tops[62], -1);
  Swing sk = run(0, 1, 1060, 1000, 4);
  EXPECT_EQ(sk.tops, (std::vector<float>{-1, 0, -1, 0}));
}

TEST(VerticalLayout, DragStopsAtTheEnds) {
  struct Case {
    float top;
    bool at_end;
    float result;
  };
  const Case cases[] = {
      {0, true, 0},           {12, true, 0},          {-500, false, -500},
      {-6940, true, -6940},   {-7000, true, -6940},   {-6939, false, -6939},
  };
  for (const Case& c : cases) {
    float top = c.top;
    EXPECT_EQ(vertikal::drag_at_end(top, 1060, 8000), c.at_end) << c.top;
    EXPECT_FLOAT_EQ(top, c.result) << c.top;
  }
  EXPECT_EQ(vertikal::centred_left(1850, 900), 475);
  EXPECT_EQ(vertikal::centred_left(1850, 2001), -75);  // -151 / 2 toward zero
}

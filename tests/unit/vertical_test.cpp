#include "size_range.h"
#include "vertical_layout.h"

#include <gtest/gtest.h>

#include <vector>

using vertikal::tick_vertical;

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

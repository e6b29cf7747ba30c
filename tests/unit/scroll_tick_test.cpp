#include "scroll_tick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using viewer::Direction;
using viewer::tick_alternating;
using viewer::tick_continuous;

namespace {

struct Pos {
  float l1, l2;
};

Pos ticks(Pos p, float w, float step, Direction d, int n) {
  for (int i = 0; i < n; ++i)
    tick_continuous(p.l1, p.l2, w, w, step, d);
  return p;
}

}  // namespace

TEST(ScrollTick, ContinuousCases) {
  const float W = 1000;
  struct Case {
    const char* name;
    Pos start;
    float step;
    Direction dir;
    int n;
    Pos expect;
  };
  const std::vector<Case> cases = {
      {"left, first tick", {0, W}, 1, Direction::Left, 1, {-1, W - 1}},
      {"right, first tick", {0, W}, 1, Direction::Right, 1, {1, W + 1}},
      {"right, second tick only re-attaches", {0, W}, 1, Direction::Right, 2, {1, 1 - W}},
      {"right, third tick moves again", {0, W}, 1, Direction::Right, 3, {2, 2 - W}},
      {"left, copy 2 at 0 moves, copy 1 joins on its left", {-W, 0}, 1, Direction::Left, 1, {-1 - W, -1}},
      {"negative step left moves right, a double step at the wrap", {0, W}, -1, Direction::Left, 1,
       {2, 2 - W}},
      {"negative step left, then single steps", {0, W}, -1, Direction::Left, 2, {3, 3 - W}},
      {"step 30 left", {0, W}, 30, Direction::Left, 1, {-30, W - 30}},
      {"no direction leaves all", {5, W + 5}, 1, Direction::None, 3, {5, W + 5}},
  };
  for (const Case& c : cases) {
    const Pos p = ticks(c.start, W, c.step, c.dir, c.n);
    EXPECT_FLOAT_EQ(p.l1, c.expect.l1) << c.name;
    EXPECT_FLOAT_EQ(p.l2, c.expect.l2) << c.name;
  }
}

// Over thousands of ticks the copies stay edge to edge and cover the view
// (a picture wider than the view); the panorama travels by the step on every
// tick but one in every two picture widths, which moves nothing (or, with a
// negative step, twice). The one gap: moving right, on that one tick the
// leading copy stands one step right of the left edge.
TEST(ScrollTick, LongRunsKeepTheCopiesTogether) {
  const float W = 1500, view = 1400;
  for (Direction d : {Direction::Left, Direction::Right}) {
    for (float step : {1.0f, 3.0f, -2.0f}) {
      SCOPED_TRACE(testing::Message() << (d == Direction::Left ? "left " : "right ") << step);
      Pos p{0, W};
      const float sign = d == Direction::Left ? -1.0f : 1.0f;
      int odd_ticks = 0, left_gaps = 0;
      float travelled = 0;
      const int n = 8000;
      for (int i = 0; i < n; ++i) {
        const float before = p.l1;
        tick_continuous(p.l1, p.l2, W, W, step, d);
        ASSERT_FLOAT_EQ(std::fabs(p.l1 - p.l2), W) << "tick " << i;
        const float lo = std::min(p.l1, p.l2);
        ASSERT_GE(lo + 2 * W, view) << "tick " << i;
        if (lo > 0) {
          ++left_gaps;
          ASSERT_LE(lo, std::fabs(step)) << "tick " << i;
        }
        // Content offset moved by: the copies' place modulo the width.
        float delta = std::remainder(p.l1 - before, W);
        travelled += delta;
        if (std::fabs(delta - sign * step) > 1e-3f)
          ++odd_ticks;
      }
      const int wraps = static_cast<int>(n * std::fabs(step) / (2 * W)) + 1;
      EXPECT_LE(odd_ticks, wraps);
      EXPECT_GT(odd_ticks, 0);
      EXPECT_NEAR(travelled, sign * step * n, std::fabs(step) * wraps + 1);
      if (d == Direction::Left && step > 0) {
        EXPECT_EQ(left_gaps, 0);
      }
    }
  }
}

TEST(ScrollTick, AlternatingSwingsBetweenTheEnds) {
  // Wider than the view: from 0 to view - W, overshooting each end by a step.
  float l1 = 0;
  std::int32_t step = 1;
  const float W = 1200, view = 1000;
  tick_alternating(l1, step, W, view);
  EXPECT_FLOAT_EQ(l1, 1);
  EXPECT_EQ(step, -1);  // past the left end: turns at once
  float lowest = 0, highest = 0;
  for (int i = 0; i < 2000; ++i) {
    tick_alternating(l1, step, W, view);
    lowest = std::min(lowest, l1);
    highest = std::max(highest, l1);
  }
  EXPECT_FLOAT_EQ(lowest, view - W - 1);
  EXPECT_FLOAT_EQ(highest, 1);

  // No wider than the view: it trembles between two places.
  l1 = 0;
  step = 1;
  for (int i = 0; i < 6; ++i) {
    tick_alternating(l1, step, 800, view);
    EXPECT_EQ(step, i % 2 == 0 ? -1 : 1);
    EXPECT_FLOAT_EQ(l1, i % 2 == 0 ? 1 : 0);
  }
}

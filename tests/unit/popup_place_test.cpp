/*
 * Checks tk::popup_place, which puts a popup frame 10 pixels above a marker with 4 pixels of
 * padding around the text. It then pushes the frame back inside the box or, when an area is
 * passed, inside that area. Each case gives the inputs and the expected frame corner. The frame
 * size and the text corner are checked against the padding in every case.
 */
#include "popup_place.h"

#include <gtest/gtest.h>

#include <vector>

TEST(PopupPlace, KeptInsideTheBox) {
  // Marker position, text size and box size go in; the expected frame corner comes out.
  struct Case {
    const char* name;
    float marker_left, marker_top, text_w, text_h, box_w, box_h;
    float frame_left, frame_top;
  };
  // Traced with a frame 152 wide and 48 tall: left 3980 would end at 4132, so it moves to 4000 -
  // 152 = 3848. Top 990 gives 980, whose bottom 1028 passes 1000, so 952. A frame 1208 tall keeps
  // its bottom on 1000 and starts at -208. Top 4 gives -6, raised to 0.
  const std::vector<Case> cases = {
      {"plain: 10 above the marker", 100, 50, 144, 40, 4000, 1000, 100, 40},
      {"marker with top 4: frame at the top edge", 100, 4, 144, 40, 4000, 1000, 100, 0},
      {"near the right edge: moved left", 3980, 300, 144, 40, 4000, 1000, 3848, 290},
      {"near the bottom: moved up", 10, 990, 144, 40, 4000, 1000, 10, 952},
      {"taller than the box: bottom on the bottom edge", 10, 20, 144, 1200, 4000, 1000, 10, -208},
      {"no test against the left edge", -30, 50, 144, 40, 4000, 1000, -30, 40},
  };
  for (const Case& c : cases) {
    const tk::PopupPlace p =
        tk::popup_place(c.marker_left, c.marker_top, c.text_w, c.text_h, c.box_w, c.box_h);
    EXPECT_FLOAT_EQ(p.frame_left, c.frame_left) << c.name;
    EXPECT_FLOAT_EQ(p.frame_top, c.frame_top) << c.name;
    // The frame is 4 pixels larger than the text on every side.
    EXPECT_FLOAT_EQ(p.frame_width, c.text_w + 8) << c.name;
    EXPECT_FLOAT_EQ(p.frame_height, c.text_h + 8) << c.name;
    EXPECT_FLOAT_EQ(p.text_left, p.frame_left + 4) << c.name;
    EXPECT_FLOAT_EQ(p.text_top, p.frame_top + 4) << c.name;
  }
}

// Given the part of the box on the screen, the frame moves into it.
TEST(PopupPlace, KeptInsideThePartShown) {
  struct Case {
    const char* name;
    float marker_left, marker_top, text_h;
    float frame_left, frame_top;
  };
  // The fields are left, top, width and height: the right edge is 2366 and the bottom 900, as the
  // cases below show.
  const tk::PopupArea shown{1000, 200, 1366, 700};  // of a box 4000 x 1000
  // Traced: top 880 gives 870, whose bottom 918 passes 900, so 852. Left 2350 moves to 2366 - 152
  // = 2214. An 808-high frame is taller than the 700 area, so only the box counts: 1000 - 808 =
  // 192. Unlike the box, the area's left edge is enforced.
  const std::vector<Case> cases = {
      {"inside: as without it", 1100, 300, 40, 1100, 290},
      {"above the part: down to its top", 1100, 150, 40, 1100, 200},
      {"below it: up to its bottom", 1100, 880, 40, 1100, 852},
      {"right of it: left to its right edge", 2350, 300, 40, 2214, 290},
      {"left of it: right to its left edge", 900, 300, 40, 1000, 290},
      {"as tall as the part: at its top", 1100, 600, 692, 1100, 200},
      {"taller than the part: as without it", 1100, 300, 800, 1100, 192},
  };
  for (const Case& c : cases) {
    const tk::PopupPlace p = tk::popup_place(c.marker_left, c.marker_top, 144, c.text_h, 4000, 1000, &shown);
    EXPECT_FLOAT_EQ(p.frame_left, c.frame_left) << c.name;
    EXPECT_FLOAT_EQ(p.frame_top, c.frame_top) << c.name;
    EXPECT_FLOAT_EQ(p.text_top, p.frame_top + 4) << c.name;
  }
}

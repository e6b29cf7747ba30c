#include "form_support.h"
#include "size_range.h"
#include "viewer_layout.h"

#include <gtest/gtest.h>

#include <vector>


namespace {

struct Outcome {
  int min, max, value;
  bool narrower;     // mode button disabled
  bool alternating;  // the start switched to the swinging movement
};

Outcome size_range(float w, float h, char mode, int screen = 1920) {
  tk::RangeModel bar(25, 200, 100);  // the size bar's design values
  bool alternating = false;
  // The wide viewer swings a picture wider than the screen when the mode is "A".
  const bool narrower = form::apply_size_range(bar, w, h, w, static_cast<float>(screen), [&] {
    if (mode == 'A')
      alternating = true;
  });
  return {bar.Min(), bar.Max(), bar.Value(), narrower, alternating};
}

}  // namespace

TEST(SizeRange, ExamplesOnAFullHdScreen) {
  struct Case {
    const char* name;
    float w, h;
    char mode;
    int min, max, value;
    bool narrower, alternating;
  };
  const std::vector<Case> cases = {
      {"8000x1000 K", 8000, 1000, 'K', 24, 194, 100, false, false},
      {"8000x1000 A", 8000, 1000, 'A', 24, 194, 100, false, true},
      {"8000x1000 lower-case a", 8000, 1000, 'a', 24, 194, 100, false, false},
      {"20000x1200: width caps Max, value follows", 20000, 1200, 'K', 10, 81, 81, false, false},
      {"3000x16500: first Max pulls the value to 78", 3000, 16500, 'K', 64, 99, 78, false, false},
      {"800x600 narrower than the screen", 800, 600, 'A', 240, 480, 240, true, false},
      {"16x16: first step overflows", 16, 16, 'K', 12000, 24000, 12000, true, false},
      {"exactly the screen width", 1920, 1080, 'A', 100, 200, 100, false, false},
      {"30000000 pixels", 6000, 5000, 'K', 32, 100, 100, false, false},
      {"empty picture", 0, 0, 'K', 0, 0, 0, true, false},
  };
  for (const Case& c : cases) {
    const Outcome o = size_range(c.w, c.h, c.mode);
    EXPECT_EQ(o.min, c.min) << c.name;
    EXPECT_EQ(o.max, c.max) << c.name;
    EXPECT_EQ(o.value, c.value) << c.name;
    EXPECT_EQ(o.narrower, c.narrower) << c.name;
    EXPECT_EQ(o.alternating, c.alternating) << c.name;
  }
}

TEST(SizeRange, ScrollPixelLimits) {
  EXPECT_EQ(form::pixel_count(6000, 5000), 30000000);
  EXPECT_EQ(form::pixel_count(30000001, 1), 30000001);  // prime: one row
  // No 32-bit overflow for a hostile header.
  EXPECT_EQ(form::pixel_count(60000, 60000), 3600000000LL);
}

TEST(ViewerLayout, TitleText) {
  EXPECT_EQ(form::title_text("Alpen", 8000, 1000),
            "Zelvorin  - Panorama: Alpen  Groesse: 8000x1000 Pixel");
  EXPECT_EQ(form::title_text("Berg und Tal", 0, 0),
            "Zelvorin  - Panorama: Berg und Tal  Groesse: 0x0 Pixel");
}

TEST(ViewerLayout, CentredTopRoundsThenHalvesTowardZero) {
  EXPECT_EQ(viewer::centred_top(1080, 1000, 41), 19);    // 39 / 2
  EXPECT_EQ(viewer::centred_top(1080, 1200, 41), -80);   // -161 / 2 toward zero
  EXPECT_EQ(viewer::centred_top(100, 58.5f, 41), 0);     // 0.5 rounds to even 0
  EXPECT_EQ(viewer::centred_top(100, 57.5f, 41), 1);     // 1.5 rounds to 2, halved
}

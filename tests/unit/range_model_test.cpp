/*
 * Checks tk::RangeModel, whose setters report through SetResult what became of the value: Refused
 * leaves everything as it was, while Unchanged and Changed say whether the value moved.
 */
#include "range_model.h"

#include <gtest/gtest.h>

using tk::RangeModel;
using tk::SetResult;

TEST(RangeModel, RefusesValuesOutsideTheRange) {
  RangeModel r(25, 200, 100);
  EXPECT_EQ(r.setValue(201), SetResult::Refused);
  EXPECT_EQ(r.setValue(24), SetResult::Refused);
  EXPECT_EQ(r.Value(), 100);
  EXPECT_EQ(r.setValue(100), SetResult::Unchanged);
  EXPECT_EQ(r.setValue(200), SetResult::Changed);
  EXPECT_EQ(r.Value(), 200);
}

TEST(RangeModel, BoundsCarryTheValueAlong) {
  RangeModel r(25, 200, 100);
  EXPECT_EQ(r.setMax(81), SetResult::Changed);  // narrowed below the value
  EXPECT_EQ(r.Value(), 81);
  EXPECT_EQ(r.setMin(90), SetResult::Unchanged);  // Min above Max: the bar runs the other way
  // low() and high() give the bounds in order, whichever of Min and Max is larger.
  EXPECT_EQ(r.low(), 81);
  EXPECT_EQ(r.high(), 90);
  EXPECT_EQ(r.setMax(95), SetResult::Changed);  // now 90..95
  EXPECT_EQ(r.Value(), 90);
  EXPECT_EQ(r.setValue(96), SetResult::Refused);
  // Widening to 10..95 leaves the value 90 in range, so nothing changes.
  EXPECT_EQ(r.setMin(10), SetResult::Unchanged);
}

TEST(RangeModel, SixteenBitLimits) {
  RangeModel r(25, 200, 100);
  // Bounds must fit a signed 16-bit number, -32768..32767. A refused bound leaves Max as it was.
  EXPECT_EQ(r.setMax(32768), SetResult::Refused);
  EXPECT_EQ(r.setMin(-32769), SetResult::Refused);
  EXPECT_EQ(r.Max(), 200);
  EXPECT_EQ(r.setMax(32767), SetResult::Unchanged);
  EXPECT_EQ(r.setValue(32767), SetResult::Changed);
  EXPECT_EQ(r.setValue(40000), SetResult::Refused);
}

// The value range of a scroll bar, without a widget.
//
// Min, Max and Value are 16-bit. A value outside the range is refused (the
// assignment does nothing); moving Min or Max past the value brings the value
// along. Min may lie above Max: the bar then runs the other way and the value
// stays between the two.
#pragma once

#include <cstdint>

namespace tk {

enum class SetResult { Refused, Unchanged, Changed };

class RangeModel {
 public:
  RangeModel(int min, int max, int value) : min_(min), max_(max), value_(value) {}

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Value() const { return value_; }
  int low() const { return min_ < max_ ? min_ : max_; }
  int high() const { return min_ < max_ ? max_ : min_; }

  // Changed means the value moved (the owner reports a change).
  SetResult setMin(long long v) { return set_bound(min_, v); }
  SetResult setMax(long long v) { return set_bound(max_, v); }
  SetResult setValue(long long v) {
    if (!fits(v) || v < low() || v > high())
      return SetResult::Refused;
    if (v == value_)
      return SetResult::Unchanged;
    value_ = static_cast<int>(v);
    return SetResult::Changed;
  }

  static bool fits(long long v) { return v >= INT16_MIN && v <= INT16_MAX; }

 private:
  SetResult set_bound(int& bound, long long v) {
    if (!fits(v))
      return SetResult::Refused;
    bound = static_cast<int>(v);
    const int old = value_;
    if (value_ < low())
      value_ = low();
    if (value_ > high())
      value_ = high();
    return value_ == old ? SetResult::Unchanged : SetResult::Changed;
  }

  int min_;
  int max_;
  int value_;
};

}  // namespace tk

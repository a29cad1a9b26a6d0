// Limits of the numeric arguments the image operations take from callers:
// arguments an operation cannot compute with are refused with 2001 before
// any work (inside the library only).
#pragma once
#include <cmath>
#include <initializer_list>

namespace wjimage {
// The largest side of an image: its header's fields are 16 bits wide.
inline constexpr int kMaxImageSide = 0xFFFF;

// Strengths, amplitudes and tone amounts beyond a million change nothing
// more (every 8-bit table has long saturated) and would carry the
// operations' integer arithmetic past int.
inline constexpr int kMaxAmount = 1000000;
inline bool AmountInRange(int v) { return v >= -kMaxAmount && v <= kMaxAmount; }

// Angles, factors and shifts must be numbers: NaN and infinities give no
// position to sample.
inline bool AllFinite(std::initializer_list<float> values) {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}
}  // namespace wjimage

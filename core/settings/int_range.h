#pragma once
// IntRange: the values a stored integer setting may take. Every numeric setting is clamped into its range
// when it is loaded, so that a hand-edited or damaged profile (INT_MIN heights, 100000-pixel windows) can
// never reach the code that computes with it.
#include <cstdint>

namespace qv {

struct IntRange {
  int32_t lo;
  int32_t hi;

  constexpr int32_t Clamp(int32_t v) const { return v < lo ? lo : v > hi ? hi : v; }
};

// Larger than any desktop's span in pixels; the window further fits its sizes to the screen it is on.
inline constexpr int32_t kMaxScreenPixels = 16384;

}  // namespace qv

#pragma once
// IntRange: the values a stored integer setting may take. Every numeric setting is clamped into its range
// when it is loaded, so that a hand-edited or damaged profile (INT_MIN heights, 100000-pixel windows) can
// never reach the code that computes with it.
#include <cstddef>
#include <cstdint>

namespace qv {

struct IntRange {
  int32_t lo;
  int32_t hi;

  constexpr int32_t Clamp(int32_t v) const { return v < lo ? lo : v > hi ? hi : v; }
};

// An integer member of a settings struct and its range, for clamping a struct's fields from one table.
template <typename T>
struct ClampedField {
  int32_t T::*member;
  IntRange range;
};
template <typename T, size_t N>
void ClampFields(T& object, const ClampedField<T> (&fields)[N]) {
  for (const ClampedField<T>& f : fields) object.*f.member = f.range.Clamp(object.*f.member);
}

// Larger than any desktop's span in pixels; the window further fits its sizes to the screen it is on.
inline constexpr int32_t kMaxScreenPixels = 16384;

}  // namespace qv

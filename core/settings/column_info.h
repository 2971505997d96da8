#pragma once
// ColumnInfo: how one column of the PD message list is shown — the 12-byte record the settings keep per
// column ("ColumnInfo%d"). Header-only so that the column table code can use it without linking settings.
#include <array>
#include <cstdint>

#include "core/settings/int_range.h"

namespace qv {

constexpr int kColumnCount = 39;

struct ColumnInfo {
  static constexpr IntRange kWidthRange{0, 4096};  // pixels, clamped when loaded

  int32_t shown = 0;  // 0/1
  int32_t width = 0;  // pixels
  int32_t order = 0;  // display position 0..kColumnCount-1

  bool operator==(const ColumnInfo&) const = default;
};

using ColumnTable = std::array<ColumnInfo, kColumnCount>;

}  // namespace qv

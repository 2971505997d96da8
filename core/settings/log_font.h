#pragma once
// LogFont: a font description stored as 92 bytes in the layout of a Windows logical font (five i32, eight
// u8, 32 UTF-16 code units of face name), so that stored fonts keep the same bytes on every platform. The
// GUI turns it into its own font type.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/int_range.h"

namespace qv {

struct LogFont {
  static constexpr size_t kSize = 92;
  static constexpr size_t kFaceNameLength = 32;  // code units, terminating zero included
  // Ranges of the numeric fields when loaded: heights in pixels either way, angles in tenths of a degree,
  // weights as the font API counts them.
  static constexpr IntRange kSizeRange{-1000, 1000};
  static constexpr IntRange kWidthRange{0, 1000};
  static constexpr IntRange kAngleRange{-3600, 3600};
  static constexpr IntRange kWeightRange{0, 1000};

  int32_t height = 0;  // negative: character height, positive: cell height, in pixels
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 0;  // 0 = default, 400 normal, 700 bold
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  std::array<char16_t, kFaceNameLength> faceName{};

  std::vector<uint8_t> ToBytes() const;
  // Reads exactly kSize bytes. False (and *this unchanged) for any other size.
  bool FromBytes(const std::vector<uint8_t>& bytes);
  // Brings the numeric fields into their ranges (FromBytes takes them as they are stored).
  void ClampToRanges();

  // The face name as UTF-8, up to its terminating zero (or all 32 units when there is none).
  std::string FaceName() const;
  // Stores `utf8` as UTF-16, cut to 31 code units without splitting a character; the rest is zeroed.
  void SetFaceName(std::string_view utf8);

  bool operator==(const LogFont&) const = default;
};

// The graph's font when none is stored: Arial, height 16, every other attribute at its default.
LogFont DefaultGraphFont();

}  // namespace qv

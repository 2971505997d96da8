#pragma once
// LayoutBlock: the window and list layout kept as one 120-byte binary setting ("QuorvexAppSettings"):
// magic, version, main window size, the two splitter sizes and the message list font.
#include <cstdint>
#include <vector>

#include "core/settings/int_range.h"
#include "core/settings/log_font.h"

namespace qv {

struct LayoutBlock {
  static constexpr size_t kSize = 120;
  static constexpr uint32_t kMagic = 0x5555AAAA;
  static constexpr uint32_t kVersion = 256;
  // Ranges of the sizes when loaded: a window no smaller than a usable one, splitter panes that may be shut.
  static constexpr IntRange kWindowSizeRange{100, kMaxScreenPixels};
  static constexpr IntRange kPaneSizeRange{0, kMaxScreenPixels};

  int32_t windowWidth = 1200;
  int32_t windowHeight = 700;
  int32_t listRowHeight = 100;    // message list row of the main splitter
  int32_t treeColumnWidth = 100;  // tree column of the detail splitter
  int32_t listFontValid = 0;      // non-zero: listFont holds the message list's font
  LogFont listFont;

  std::vector<uint8_t> ToBytes() const;
  // Takes a stored block only when it is exactly kSize bytes and starts with the magic and the version;
  // otherwise returns false and leaves *this unchanged.
  bool FromBytes(const std::vector<uint8_t>& bytes);
  // Brings every size and the font into their ranges (a stored block is taken as it is by FromBytes).
  void ClampToRanges();

  bool operator==(const LayoutBlock&) const = default;
};

}  // namespace qv

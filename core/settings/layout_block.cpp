/*
 * Turns a LayoutBlock into its fixed kSize-byte little-endian record and back, and clamps what was
 * read. AppSettings::Load calls FromBytes and then ClampToRanges.
 */
#include "core/settings/layout_block.h"

#include <algorithm>

#include "core/util/little_endian.h"

namespace qv {

std::vector<uint8_t> LayoutBlock::ToBytes() const {
  // The buffer is zero-filled, so any byte nothing writes stays 0. Offsets: magic at 0, version at
  // 4, the five ints at 8 to 24, and the LogFont record from 28.
  std::vector<uint8_t> b(kSize, 0);
  WriteU32(&b[0], kMagic);
  WriteU32(&b[4], kVersion);
  WriteI32(&b[8], windowWidth);
  WriteI32(&b[12], windowHeight);
  WriteI32(&b[16], listRowHeight);
  WriteI32(&b[20], treeColumnWidth);
  WriteI32(&b[24], listFontValid);
  const std::vector<uint8_t> font = listFont.ToBytes();
  std::copy(font.begin(), font.end(), b.begin() + 28);
  return b;
}

bool LayoutBlock::FromBytes(const std::vector<uint8_t>& b) {
  if (b.size() != kSize || ReadU32(&b[0]) != kMagic || ReadU32(&b[4]) != kVersion) return false;
  LogFont font;
  font.FromBytes(std::vector<uint8_t>(b.begin() + 28, b.end()));
  windowWidth = ReadI32(&b[8]);
  windowHeight = ReadI32(&b[12]);
  listRowHeight = ReadI32(&b[16]);
  treeColumnWidth = ReadI32(&b[20]);
  listFontValid = ReadI32(&b[24]);
  listFont = font;
  return true;
}

// Example: a stored width of 50 becomes 100, and a pane of -5 becomes 0. listFontValid is left as
// stored.
void LayoutBlock::ClampToRanges() {
  static constexpr ClampedField<LayoutBlock> kFields[] = {
      {&LayoutBlock::windowWidth, kWindowSizeRange},
      {&LayoutBlock::windowHeight, kWindowSizeRange},
      {&LayoutBlock::listRowHeight, kPaneSizeRange},
      {&LayoutBlock::treeColumnWidth, kPaneSizeRange},
  };
  ClampFields(*this, kFields);
  listFont.ClampToRanges();
}

}  // namespace qv

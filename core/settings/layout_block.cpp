#include "core/settings/layout_block.h"

#include <algorithm>

#include "core/settings/byte_order.h"

namespace qv {

std::vector<uint8_t> LayoutBlock::ToBytes() const {
  std::vector<uint8_t> b(kSize, 0);
  le::PutU32(&b[0], kMagic);
  le::PutU32(&b[4], kVersion);
  le::PutI32(&b[8], windowWidth);
  le::PutI32(&b[12], windowHeight);
  le::PutI32(&b[16], listRowHeight);
  le::PutI32(&b[20], treeColumnWidth);
  le::PutI32(&b[24], listFontValid);
  const std::vector<uint8_t> font = listFont.ToBytes();
  std::copy(font.begin(), font.end(), b.begin() + 28);
  return b;
}

bool LayoutBlock::FromBytes(const std::vector<uint8_t>& b) {
  if (b.size() != kSize || le::GetU32(&b[0]) != kMagic || le::GetU32(&b[4]) != kVersion) return false;
  LogFont font;
  font.FromBytes(std::vector<uint8_t>(b.begin() + 28, b.end()));
  windowWidth = le::GetI32(&b[8]);
  windowHeight = le::GetI32(&b[12]);
  listRowHeight = le::GetI32(&b[16]);
  treeColumnWidth = le::GetI32(&b[20]);
  listFontValid = le::GetI32(&b[24]);
  listFont = font;
  return true;
}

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

/*
 * Splits a probe id list at each comma, semicolon, space or tab, and keeps each item made of two
 * hex numbers of one to four digits joined by a colon.
 */
#include "core/settings/usb_ids.h"

#include <cstdlib>

namespace qv {

std::vector<std::pair<uint16_t, uint16_t>> ParseUsbIds(const std::string& list) {
  std::vector<std::pair<uint16_t, uint16_t>> ids;
  size_t pos = 0;
  while (pos < list.size()) {
    size_t end = list.find_first_of(",; \t", pos);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(pos, end - pos);
    pos = end + 1;
    size_t colon = item.find(':');
    // Empty items from adjacent separators also end here, so "1209:5af0,,x" gives one pair, and in
    // "1:2:3" the part "2:3" fails the hex check.
    if (colon == std::string::npos || colon == 0 || colon + 1 == item.size()) continue;
    std::string v = item.substr(0, colon), p = item.substr(colon + 1);
    auto hex = [](const std::string& s, uint16_t& out) {
      // The limit of four digits keeps each value within uint16_t, so "10000" is rejected rather
      // than cut short.
      if (s.size() > 4 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
      out = static_cast<uint16_t>(std::strtoul(s.c_str(), nullptr, 16));
      return true;
    };
    uint16_t vid = 0, pid = 0;
    if (hex(v, vid) && hex(p, pid)) ids.emplace_back(vid, pid);
  }
  return ids;
}

}  // namespace qv

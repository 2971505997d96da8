/*
 * Decides which captured messages a find step hits and which a filter lets through, from the boxes
 * of CFindCriteria, and which boxes the dialog enables given the capture's statistics. A header is
 * classified into kind and number, which index the message-type flags; MatchFind returns the
 * column a hit shows in, or -1, and FindRow walks rows with it, while PassFilter answers yes or
 * no.
 */
#include "core/tools/find_criteria.h"

#include <algorithm>
#include <cctype>

namespace qv {

namespace {
int FlagIndexOf(const CCCPacket& p) {
  MessageClass c = ClassifyHeader(p.Header());
  return MessageTypeFlagIndex(c.kind, c.number);
}
}  // namespace

int MessageTypeFlagIndex(MessageKind kind, int number) { return MessageTypeIndex(kind, number); }

// Sorts flag indexes by name without regard to case; the stable sort keeps equal names in index
// order, and tolower gets an unsigned char because a negative char is undefined for it.
std::array<int, kMessageTypeFlagCount> MessageTypeBoxOrder() {
  std::array<int, kMessageTypeFlagCount> order{};
  for (int i = 0; i < kMessageTypeFlagCount; ++i) order[static_cast<size_t>(i)] = i;
  auto lower = [](const char* s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return lower(kMessageTypeFlags[static_cast<size_t>(a)].name) <
           lower(kMessageTypeFlags[static_cast<size_t>(b)].name);
  });
  return order;
}

MessageClass ClassifyHeader(uint16_t header) {
  // From revision value 2 on, the number has five bits and bit 15 marks an extended message, while
  // older revisions use four bits; for example 0x1041 gives revision 1, a nonzero count in bits
  // 12-14, so data number 1.
  int revision = (header >> 6) & 3;
  bool newRevision = revision >= 2;
  int number = newRevision ? (header & 0x1F) : (header & 0x0F);
  if (newRevision && (header & 0x8000)) return {MessageKind::kExtended, number};
  if ((header >> 12) & 7) return {MessageKind::kData, number};
  return {MessageKind::kControl, number};
}

int InvalidReasonColumn(const CCCPacket& p) {
  // The first failing check names the column, in the order preamble, CRC, end of packet, unit
  // interval; resets skip the CRC and end-of-packet checks.
  if (p.edgeCount == 0) return -1;
  if (!p.preambleFound) return kColPreambleLength;
  bool reset = p.type == kTypeHardReset || p.type == kTypeCableReset;
  if (!reset && !p.crcOk) return kColCrc;
  if (!reset && !p.eopFound) return kColPayload;
  if (!UnitIntervalInRange(p.unitInterval)) return kColUnitInterval;
  return -1;
}

}  // namespace qv

using qv::FindControlStates;

int CFindCriteria::TextHitColumn(const CCCPacket& p, const std::string& needle) const {
  return qv::FindColumnText(p, needle, reverseCurrent);
}

std::string CFindCriteria::GetFilterText() const { return enableText ? text : std::string(); }

int CFindCriteria::MatchFind(const CCCPacket* p) const {
  if (p == nullptr) return -1;
  // A text hit returns its column at once, before any other box is consulted.
  if (enableText) {
    int col = TextHitColumn(*p, text);
    if (col >= 0) return col;
  }
  if (p->ccLine == 0 && !cc1) return -1;
  if (p->ccLine == 1 && !cc2) return -1;

  // A reset or debug ordered set, or an invalid reason, ends the match with this column instead of
  // going on to the role and type steps.
  int pending = -1;
  switch (p->type) {
    case qv::kTypeSop:
      if (!sop) return -1;
      break;
    case qv::kTypeSopPrime:
      if (!sopPrime) return -1;
      break;
    case qv::kTypeSopDoublePrime:
      // Like SOP and SOP': the message goes on to the error, role and type steps, so that a search for a
      // message type finds it on SOP'' too and does not stop at every SOP'' message on the way.
      if (!sopDoublePrime) return -1;
      break;
    case qv::kTypeHardReset:
      if (!hardReset) return -1;
      pending = qv::kColOrderedSet;
      break;
    case qv::kTypeCableReset:
      if (!cableReset) return -1;
      pending = qv::kColOrderedSet;
      break;
    case qv::kTypeSopPrimeDebug:
      if (!sopPrimeDebug) return -1;
      pending = qv::kColOrderedSet;
      break;
    case qv::kTypeSopDoublePrimeDebug:
      if (!sopDoublePrimeDebug) return -1;
      pending = qv::kColOrderedSet;
      break;
    default:  // no or unknown ordered set: this step passes
      break;
  }
  if (invalidPacket) {
    int reason = qv::InvalidReasonColumn(*p);
    if (reason >= 0) pending = reason;
  }
  // A CRC error outranks any pending column.
  if (crcError && qv::IsCrcError(*p)) return qv::kColCrc;
  if (pending >= 0) return pending;

  uint16_t h = p->Header();
  if (!((h & 0x0100) ? source : sink)) return -1;
  if (!((h & 0x0020) ? dfp : ufp)) return -1;
  int flag = qv::FlagIndexOf(*p);
  return (flag >= 0 && messageTypes[static_cast<size_t>(flag)]) ? qv::kColMessageType : -1;
}

// Unlike MatchFind every step must pass; a message that is both invalid and has a bad CRC needs
// both error boxes on, and a faultless one needs noErrors.
bool CFindCriteria::PassFilter(const CCCPacket* p) const {
  if (p == nullptr) return false;
  if (p->ccLine == 0 && !cc1) return false;
  if (p->ccLine == 1 && !cc2) return false;
  switch (p->type) {
    case qv::kTypeSop:
      if (!sop) return false;
      break;
    case qv::kTypeSopPrime:
      if (!sopPrime) return false;
      break;
    case qv::kTypeSopDoublePrime:
      if (!sopDoublePrime) return false;
      break;
    case qv::kTypeHardReset:
      if (!hardReset) return false;
      break;
    case qv::kTypeCableReset:
      if (!cableReset) return false;
      break;
    case qv::kTypeSopPrimeDebug:
      if (!sopPrimeDebug) return false;
      break;
    case qv::kTypeSopDoublePrimeDebug:
      if (!sopDoublePrimeDebug) return false;
      break;
    default:
      // The window lets a message whose ordered set cannot be read through; an exact filter only when no
      // ordered set is left out.
      if (exact && !(sop && sopPrime && sopDoublePrime && hardReset && cableReset && sopPrimeDebug &&
                     sopDoublePrimeDebug))
        return false;
      break;
  }
  bool invalid = qv::IsInvalidPacket(*p);
  bool badCrc = qv::IsCrcError(*p);
  if (!invalidPacket && invalid) return false;
  if (!crcError && badCrc) return false;
  if (!noErrors && !invalid && !badCrc) return false;

  uint16_t h = p->Header();
  if (!((h & 0x0100) ? source : sink)) return false;
  if (!((h & 0x0020) ? dfp : ufp)) return false;
  int flag = qv::FlagIndexOf(*p);
  if (flag < 0) {
    // Likewise a message without a known type, or a reset, which has none.
    if (!exact) return true;
    // In exact mode a typeless message passes only when every message-type box is on.
    for (int32_t on : messageTypes)
      if (!on) return false;
    return true;
  }
  return messageTypes[static_cast<size_t>(flag)] != 0;
}

bool CFindCriteria::PassDisplayFilter(const CCCPacket* p) const {
  if (p == nullptr) return false;
  // The text as GetFilterText gives it, without a copy per message.
  if (enableText && !text.empty() && TextHitColumn(*p, text) < 0) return false;
  return PassFilter(p);
}

int CFindCriteria::FindRow(const std::function<const CCCPacket*(int row)>& rowMessage, int rowCount,
                           int selected, int step, bool wrap, bool* wrapped) const {
  if (wrapped != nullptr) *wrapped = false;
  if (step == 0) return -1;
  // Without a selection the walk starts on the end row it leaves from, so that row can be the hit.
  const int first = selected < 0 ? (step > 0 ? 0 : rowCount - 1) : selected + step;
  for (int row = first; row >= 0 && row < rowCount; row += step) {
    if (MatchFind(rowMessage(row)) >= 0) return row;
  }
  // Example: rowCount 5, selected 3, step 1 tries row 4, then on wrap rows 0 to 3, setting wrapped
  // on a hit.
  if (!wrap || selected < 0 || selected >= rowCount) return -1;
  // The selected row is tried last: it may be the only hit.
  for (int row = step > 0 ? 0 : rowCount - 1; row != selected + step; row += step) {
    if (MatchFind(rowMessage(row)) < 0) continue;
    if (wrapped != nullptr) *wrapped = true;
    return row;
  }
  return -1;
}

void CFindCriteria::SetAll(bool on) {
  int32_t v = on ? 1 : 0;
  cc1 = cc2 = v;
  sop = sopPrime = sopDoublePrime = hardReset = cableReset = sopPrimeDebug = sopDoublePrimeDebug = v;
  source = sink = dfp = ufp = v;
  SetAllMessageTypes(on);
  invalidPacket = crcError = noErrors = v;
}

void CFindCriteria::SetAllMessageTypes(bool on) { messageTypes.fill(on ? 1 : 0); }

FindControlStates CFindCriteria::UpdateControlStates() const {
  FindControlStates s;
  s.directionVisible = mode == kModeFind;
  // Without statistics only directionVisible is set and enableStatesKnown stays false.
  if (statistics == nullptr) return s;
  const PacketStatistics& st = *statistics;
  s.enableStatesKnown = true;
  bool all = allowChangeAll != 0;
  // With allowChangeAll every box is enabled; otherwise only those with at least one counted
  // message.
  auto on = [all](int32_t count) { return all || count > 0; };
  s.cc1 = on(st.cc1Messages);
  s.cc2 = on(st.cc2Messages);
  s.sop = on(st.sopCount);
  s.sopPrime = on(st.sopPrimeCount);
  s.sopDoublePrime = on(st.sopDoublePrimeCount);
  s.hardReset = on(st.hardResetCount);
  s.cableReset = on(st.cableResetCount);
  s.sopPrimeDebug = on(st.sopPrimeDebugCount);
  s.sopDoublePrimeDebug = on(st.sopDoublePrimeDebugCount);
  s.source = on(st.sourceRole);
  s.sink = on(st.sinkRole);
  s.dfp = on(st.dfpRole);
  s.ufp = on(st.ufpRole);
  for (int i = 0; i < qv::kMessageTypeFlagCount; ++i) {
    const auto& f = qv::kMessageTypeFlags[static_cast<size_t>(i)];
    // The flag's kind picks which count array its number indexes.
    const int32_t* counts = f.kind == qv::MessageKind::kControl ? st.controlTypeCount
                            : f.kind == qv::MessageKind::kData  ? st.dataTypeCount
                                                                : st.extendedTypeCount;
    s.messageTypes[static_cast<size_t>(i)] = on(counts[f.number]);
  }
  s.invalidPacket = all || st.noPreamble > 0 || st.noEop > 0 || st.badUnitInterval > 0;
  s.crcError = on(st.crcErrors);
  s.noErrors = true;
  return s;
}

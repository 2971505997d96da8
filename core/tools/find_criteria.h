#pragma once
// CFindCriteria: the criteria record behind the find dialog and the display filter. The main frame owns two
// of them (find, display filter) for the life of the window; the dialog edits one in place. The predicates
// (MatchFind, PassFilter) are what the message list calls for colouring, stepping and filling its rows.
//
// Threads: UI thread only; the record is plain data.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/capture/capture_records.h"
#include "core/pd/pd_columns.h"  // column ids the find match reports
#include "core/util/pd_vocabulary.h"

namespace qv {

// The message-type check boxes: every known message type, in the vocabulary's order (control, data,
// extended, each in increasing type number), labelled with its name.
using MessageTypeFlag = MessageTypeEntry;
constexpr int kMessageTypeFlagCount = kMessageTypeCount;
inline constexpr const std::array<MessageTypeFlag, kMessageTypeFlagCount>& kMessageTypeFlags = kMessageTypes;

// Position of the flag for this kind and type number in kMessageTypeFlags, or -1 when there is none.
int MessageTypeFlagIndex(MessageKind kind, int number);
// The flags in the order the dialog lays out their boxes, column by column: alphabetical by label, case
// ignored.
std::array<int, kMessageTypeFlagCount> MessageTypeBoxOrder();

// Kind and type number of a message as the criteria see them: read from the header word whatever the
// ordered set, so a Hard Reset is classified by whatever its record holds.
struct MessageClass {
  MessageKind kind;
  int number;
};
MessageClass ClassifyHeader(uint16_t header);

// The invalid-packet rule shared with the list colouring: -1 when the message is valid, otherwise the
// column that shows the first reason. A message without CC edges is never invalid.
int InvalidReasonColumn(const CCCPacket& p);
inline bool IsInvalidPacket(const CCCPacket& p) { return InvalidReasonColumn(p) >= 0; }
// A CRC error: the CRC was checked and did not match.
inline bool IsCrcError(const CCCPacket& p) { return p.hasCrc && !p.crcOk; }
inline bool IsErrorFree(const CCCPacket& p) { return !IsInvalidPacket(p) && !IsCrcError(p); }

// Which check boxes of the dialog are enabled, and whether the direction group shows.
struct FindControlStates {
  bool directionVisible = true;
  // False when the record has no statistics: the dialog then leaves the enable states below as they are.
  bool enableStatesKnown = false;
  bool cc1 = true, cc2 = true;
  bool sop = true, sopPrime = true, sopDoublePrime = true, hardReset = true, cableReset = true,
       sopPrimeDebug = true, sopDoublePrimeDebug = true;
  bool source = true, sink = true, dfp = true, ufp = true;
  std::array<bool, kMessageTypeFlagCount> messageTypes{};
  bool invalidPacket = true, crcError = true, noErrors = true;
};

}  // namespace qv

class CFindCriteria {
 public:
  enum : int32_t { kForward = 0, kBackward = 1 };
  enum : int32_t { kModeFind = 0, kModeFilter = 1 };

  // The find hit: the column id that shows the reason, or -1 (also for a null message).
  int MatchFind(const CCCPacket* p) const;
  // The display filter pass without the text criterion; false for a null message.
  bool PassFilter(const CCCPacket* p) const;
  // The whole display-filter decision for one message while the filter is switched on: the text criterion
  // (when a text is set) and PassFilter.
  bool PassDisplayFilter(const CCCPacket* p) const;
  // The search text when Enable Text is set, otherwise "".
  std::string GetFilterText() const;
  // Sets or clears every flag of the channel, ordered-set, role, message-type and error groups.
  void SetAll(bool on);
  void SetAllMessageTypes(bool on);
  // The text criterion: the first column (0-38) whose text holds `text`, case-insensitively, or -1.
  int TextHitColumn(const CCCPacket& p, const std::string& text) const;
  qv::FindControlStates UpdateControlStates() const;
  // Text typed into the dialog's text box (always open to typing): a text switches the text criterion on, an
  // emptied box switches it off.
  void TypeText(const std::string& typed) {
    text = typed;
    enableText = typed.empty() ? 0 : 1;
  }
  // The search walk of Find Next (step +1) and Find Previous (step -1) over the rows a list holds: from the
  // row after the selected one in that direction (with no selection, -1: from the first or the last row) to
  // the first row whose message is a find hit. With `wrap`, a walk that reaches the end goes on from the
  // other end up to the selected row itself, and `*wrapped` says so. -1 when there is none ("Message Not
  // Found."). Rows without a message (null) are skipped.
  int FindRow(const std::function<const CCCPacket*(int row)>& rowMessage, int rowCount, int selected,
              int step, bool wrap = false, bool* wrapped = nullptr) const;

  // The criteria, in the dialog's order. Every flag is a 32-bit boolean; set means checked.
  int32_t cc1 = 1, cc2 = 1;
  int32_t sop = 1, sopPrime = 1, sopDoublePrime = 1, hardReset = 0, cableReset = 0, sopPrimeDebug = 0,
          sopDoublePrimeDebug = 0;
  int32_t source = 1, sink = 1;
  int32_t dfp = 1, ufp = 1;
  std::array<int32_t, qv::kMessageTypeFlagCount> messageTypes{};
  int32_t direction = kForward;
  const PacketStatistics* statistics = nullptr;  // not owned; set by the owner before the dialog shows
  int32_t invalidPacket = 0, crcError = 0, noErrors = 1;
  int32_t mode = kModeFind;
  int32_t allowChangeAll = 0;
  int32_t enableText = 0;
  std::string text;
  // The VBUS current direction in force, so that current texts are searched as the list shows them.
  bool reverseCurrent = false;
  // Scripts' filters: a message whose ordered set cannot be read, or that has no known message type (a
  // reset), passes that group only while none of its choices is left out. The window leaves them through.
  bool exact = false;
};

#pragma once
// Which messages a command writes: the window's display filter (CFindCriteria, the same decision the list
// makes) given as a short expression, a range by time or message number, and a count.
//
// The expression is words separated by spaces, each KEY=VALUE[,VALUE...]; keys and values ignore case, a
// value may be quoted ("..."), and a message passes when it passes every word (the values of one word are
// alternatives). Keys left out leave their group of the filter wide open. Unlike the window, a message whose
// ordered set cannot be read fails an os= word, and a reset or a message of no known type fails a type= word.
//   type=NAME,...      message types by the list's names (Request, Source_Capabilities, GoodCRC, ...)
//   os=NAME,...        ordered sets: SOP SOP' SOP'' Hard_Reset Cable_Reset SOP'_Debug SOP''_Debug
//   sender=source|sink the header's power role;  role=dfp|ufp the header's data role
//   cc=1|2             the line
//   crc=good|bad       no error at all, or a CRC error (`errors=` names the window's three boxes:
//   errors=none|crc|invalid                          none, crc, invalid)
//   text=WORDS         some column's text contains WORDS
#include <cstdint>
#include <optional>
#include <string>

#include "core/tools/find_criteria.h"

namespace qv {

// False with `error` set to one line naming the bad word.
bool ParseFilterExpression(const std::string& expression, CFindCriteria& criteria, std::string& error);

// A bound of --from / --to: "1.5s", "200ms", "1500us" (µs from the capture origin) or a message number.
struct MessageBound {
  bool isTime = false;
  uint64_t value = 0;  // µs or message number
};
bool ParseMessageBound(const std::string& text, MessageBound& bound);

class CMessageSelection {
 public:
  std::optional<CFindCriteria> filter;
  std::optional<MessageBound> from, to;  // both inclusive
  int64_t count = -1;                    // at most this many messages; -1: no limit

  // Whether `p` is written; counts it when it is. Messages must come in store order.
  bool Take(const CCCPacket& p);
  // True once no later message can be taken (past `to`, or `count` reached).
  bool Done() const { return done; }

 private:
  int64_t taken = 0;
  bool done = false;
};

}  // namespace qv

/*
 * Turns a filter expression into a CFindCriteria and decides, message by message, which messages a
 * command writes. SplitWords breaks the expression into words, and ApplyWord narrows one group of
 * flags per word. The words are applied to a fresh record that starts with every flag set, and
 * that record replaces the caller's criteria only when every word applies. ParseMessageBound reads
 * a --from or --to bound either as a time with a unit or as a message number.
 * CMessageSelection::Take checks range, filter and count in turn, and relies on store order so
 * that passing `to` or reaching the count ends the walk through `done`.
 */
#include "core/tools/message_filter.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

namespace qv {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The words of an expression: split at spaces outside double quotes, quotes removed.
bool SplitWords(const std::string& text, std::vector<std::string>& words, std::string& error) {
  std::string word;
  // `any` marks that a word has begun, so a pair of quotes with nothing between them still yields
  // an empty word, while runs of spaces yield none. For example, `os="hard reset" cc=1` gives the
  // words `os=hard reset` and `cc=1`.
  bool quoted = false, any = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (quoted) {
    error = "filter: unclosed quote in '" + text + "'";
    return false;
  }
  if (any) words.push_back(word);
  return true;
}

// Splits at every comma and keeps empty pieces, so "a,,b" gives three values with an empty middle
// one.
std::vector<std::string> SplitValues(const std::string& values) {
  std::vector<std::string> out;
  size_t pos = 0;
  for (;;) {
    const size_t comma = values.find(',', pos);
    out.push_back(values.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
    if (comma == std::string::npos) return out;
    pos = comma + 1;
  }
}

// The ordered set named `value` ("hard_reset" or "hard reset"), 0 when none.
uint32_t OrderedSetByName(const std::string& value) {
  // Spaces become underscores on both sides, and the caller has already lowered `value`, so "hard
  // reset" and "Hard_Reset" both match.
  for (uint32_t t = kTypeSop; t <= kTypeSopDoublePrimeDebug; ++t) {
    std::string name = Lower(OrderedSetName(t));
    for (char& c : name)
      if (c == ' ') c = '_';
    std::string given = value;
    for (char& c : given)
      if (c == ' ') c = '_';
    if (name == given) return t;
  }
  return 0;
}

int32_t* OrderedSetFlag(CFindCriteria& c, uint32_t type) {
  switch (type) {
    case kTypeSop:
      return &c.sop;
    case kTypeSopPrime:
      return &c.sopPrime;
    case kTypeSopDoublePrime:
      return &c.sopDoublePrime;
    case kTypeHardReset:
      return &c.hardReset;
    case kTypeCableReset:
      return &c.cableReset;
    case kTypeSopPrimeDebug:
      return &c.sopPrimeDebug;
    default:
      return &c.sopDoublePrimeDebug;
  }
}

// Applies one KEY=VALUES word; false with `error` naming it.
bool ApplyWord(const std::string& word, CFindCriteria& c, std::string& error) {
  const size_t eq = word.find('=');
  // Both key and value list must be non-empty, so "type", "=x" and "type=" are all rejected.
  if (eq == std::string::npos || eq == 0 || eq + 1 == word.size()) {
    error = "filter: '" + word + "' is not KEY=VALUE (keys: type os sender role cc crc errors text)";
    return false;
  }
  const std::string key = Lower(word.substr(0, eq));
  const std::string rawValues = word.substr(eq + 1);
  // The text value is kept as written, with its commas and its case.
  if (key == "text") {
    c.enableText = 1;
    c.text = rawValues;
    return true;
  }
  auto badValue = [&](const std::string& value, const char* what) {
    error = "filter: " + std::string(what) + " '" + value + "' in '" + word + "'";
    return false;
  };
  const std::vector<std::string> values = SplitValues(rawValues);
  if (key == "type") {
    // Each word replaces its whole group: it clears the group, then sets the named flags, so a
    // second type= word overrides an earlier one instead of narrowing it further.
    c.SetAllMessageTypes(false);
    for (const std::string& v : values) {
      bool found = false;
      // There is no break, so every flag whose label matches is set.
      for (size_t i = 0; i < kMessageTypeFlags.size(); ++i)
        if (Lower(kMessageTypeFlags[i].name) == Lower(v)) {
          c.messageTypes[i] = 1;
          found = true;
        }
      if (!found) return badValue(v, "no message type");
    }
  } else if (key == "os") {
    c.sop = c.sopPrime = c.sopDoublePrime = c.hardReset = c.cableReset = c.sopPrimeDebug =
        c.sopDoublePrimeDebug = 0;
    for (const std::string& v : values) {
      const uint32_t type = OrderedSetByName(Lower(v));
      if (type == 0) return badValue(v, "no ordered set");
      *OrderedSetFlag(c, type) = 1;
    }
  } else if (key == "sender" || key == "role" || key == "cc" || key == "crc" || key == "errors") {
    struct Choice {
      const char* key;
      const char* value;
      int32_t CFindCriteria::*flag;
    };
    static constexpr Choice kChoices[] = {
        {"sender", "source", &CFindCriteria::source},
        {"sender", "sink", &CFindCriteria::sink},
        {"role", "dfp", &CFindCriteria::dfp},
        {"role", "ufp", &CFindCriteria::ufp},
        {"cc", "1", &CFindCriteria::cc1},
        {"cc", "2", &CFindCriteria::cc2},
        {"crc", "good", &CFindCriteria::noErrors},
        {"crc", "bad", &CFindCriteria::crcError},
        {"errors", "none", &CFindCriteria::noErrors},
        {"errors", "crc", &CFindCriteria::crcError},
        {"errors", "invalid", &CFindCriteria::invalidPacket},
    };
    // The group's flags are cleared, then the named ones set.
    const std::string group = key == "crc" ? "errors" : key;
    // crc= and errors= share one group, so either one clears all three error flags. Values are
    // then looked up under the typed key only, which means crc=invalid fails.
    for (const Choice& ch : kChoices)
      if (ch.key == group || (group == "errors" && std::string(ch.key) == "crc")) c.*ch.flag = 0;
    for (const std::string& v : values) {
      bool found = false;
      for (const Choice& ch : kChoices)
        if (ch.key == key && ch.value == Lower(v)) {
          c.*ch.flag = 1;
          found = true;
        }
      if (!found) return badValue(v, ("no " + key + " value").c_str());
    }
  } else {
    error = "filter: unknown key '" + word.substr(0, eq) + "' (keys: type os sender role cc crc errors text)";
    return false;
  }
  return true;
}

}  // namespace

bool ParseFilterExpression(const std::string& expression, CFindCriteria& criteria, std::string& error) {
  std::vector<std::string> words;
  if (!SplitWords(expression, words, error)) return false;
  if (words.empty()) {
    error = "filter: empty expression";
    return false;
  }
  // Working on a copy leaves `criteria` untouched when a later word fails.
  CFindCriteria c;
  c.SetAll(true);  // what no word narrows passes
  c.mode = CFindCriteria::kModeFilter;
  c.exact = true;
  for (const std::string& w : words)
    if (!ApplyWord(w, c, error)) return false;
  criteria = c;
  return true;
}

bool ParseMessageBound(const std::string& text, MessageBound& bound) {
  struct Unit {
    const char* suffix;
    double us;
  };
  static constexpr Unit kUnits[] = {{"us", 1}, {"ms", 1e3}, {"s", 1e6}};
  for (const Unit& u : kUnits) {
    const std::string suffix = u.suffix;
    // The suffix order matters: "200ms" also ends in "s", and trying "s" first would leave "200m",
    // which fails to parse.
    if (text.size() <= suffix.size() || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string number = text.substr(0, text.size() - suffix.size());
    double v = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    // `!(v >= 0)` rejects negatives and NaN. The 1.8e19 cap keeps the product below the uint64
    // limit before the cast. For example, "1.5s" gives 1.5 × 1e6 = 1500000 µs.
    if (ec != std::errc() || end != number.data() + number.size() || !(v >= 0) || v * u.us > 1.8e19)
      return false;
    bound = {true, static_cast<uint64_t>(std::round(v * u.us))};
    return true;
  }
  // Without a unit, the whole text must be an unsigned number, so "-3" and "12x" fail.
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
  bound = {false, n};
  return true;
}

bool CMessageSelection::Take(const CCCPacket& p) {
  if (done) return false;
  // Each bound chooses time or message number on its own, so `from` and `to` may be of different
  // kinds.
  auto key = [&](const MessageBound& b) { return b.isTime ? p.time : static_cast<uint64_t>(p.index); };
  if (to && key(*to) > to->value) {
    // Messages come in store order: by number and by time alike, none after this one can be in range.
    done = true;
    return false;
  }
  // Messages before `from` are skipped without ending the walk.
  if (from && key(*from) < from->value) return false;
  if (filter && !filter->PassDisplayFilter(&p)) return false;
  // Only messages that pass the filter are counted. With count 0, the first passing message sets
  // `done` and is not taken.
  if (count >= 0 && taken >= count) {
    done = true;
    return false;
  }
  ++taken;
  // With count 2, the second take sets `done` at once, so Done() turns true without reading
  // another message.
  if (count >= 0 && taken >= count) done = true;
  return true;
}

}  // namespace qv

// The filter language of the CLI: each expression gives the criteria the filter dialog would hold, so the
// same messages as the window's display filter; bad expressions name their bad word; ranges and counts.
#include "core/tools/message_filter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "core/capture/pl_doc.h"
#include "core/pd/pd_names.h"

namespace {

namespace fs = std::filesystem;

// Walks the store in order and offers each packet to the selection, stopping as soon as it reports
// Done, so a count limit ends the walk early; returns the indices taken. The selection is taken by
// value, so the caller's copy is left unchanged.
std::vector<int> Taken(CCaptureStore& store, qv::CMessageSelection selection) {
  std::vector<int> out;
  for (const auto& p : store.Packets()) {
    if (selection.Done()) break;
    if (selection.Take(*p)) out.push_back(p->index);
  }
  return out;
}

// Opens two golden captures once per test; an ASSERT failure in SetUp stops the test before any
// case runs.
class MessageFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"swap", "faults"}) {
      docs.push_back(std::make_unique<CPLDoc>());
      // The golden captures sit in a folder next to the test data folder, not inside it.
      const fs::path path = fs::path(QV_TEST_DATA_DIR) / ".." / "golden" / (std::string(name) + ".plc");
      ASSERT_TRUE(docs.back()->OpenDocument(path.string())) << path;
    }
  }
  std::vector<std::unique_ptr<CPLDoc>> docs;
};

// Each expression against the facts of the messages, read apart from the criteria, as the window's rules
// have them (a message is typed by its header bits, so a damaged copy of a Request is a Request), but exact:
// a message whose ordered set or type cannot be read does not pass a word that names ordered sets or types.
TEST_F(MessageFilter, ExpressionsTakeTheMessagesTheDialogWouldShow) {
  using Pred = std::function<bool(const CCCPacket&)>;
  // True when the header classifies as the given kind and number; a message shorter than the two
  // header bytes has no readable type and never matches, which is the exact rule the filter must
  // follow.
  auto is = [](const CCCPacket& p, qv::MessageKind kind, int number) {
    if (p.byteCount < 2) return false;
    const qv::MessageClass c = qv::ClassifyHeader(p.Header());
    return c.kind == kind && c.number == number;
  };
  // Each predicate is the written-out meaning of the expression at the same position in
  // expressions; the static_assert keeps the two lists the same length.
  const Pred cases[] = {
      [&](const CCCPacket& p) {
        // "sender=sink" is read as a clear power role bit.
        return (is(p, qv::MessageKind::kData, qv::kDataRequest) ||
                is(p, qv::MessageKind::kControl, qv::kCtrlAccept)) &&
               !qv::GetPowerRoleBit(p);
      },
      [&](const CCCPacket& p) { return is(p, qv::MessageKind::kControl, qv::kCtrlPsRdy); },
      [](const CCCPacket& p) { return p.type == qv::kTypeHardReset || p.type == qv::kTypeCableReset; },
      [](const CCCPacket& p) { return qv::IsCrcError(p) && !qv::IsInvalidPacket(p); },
      [](const CCCPacket& p) { return !qv::IsErrorFree(p); },
      [](const CCCPacket& p) { return p.ccLine == 1; },
      [](const CCCPacket& p) { return qv::FindColumnText(p, "Position=1", false) >= 0; },
      [&](const CCCPacket& p) {
        // "crc=good" narrows to error-free messages only.
        return qv::IsErrorFree(p) && is(p, qv::MessageKind::kData, qv::kDataRequest);
      },
  };
  // Keys and values are matched without regard to case ("TYPE=ps_rdy", "type=request"); a comma
  // lists alternatives; "cc" counts lines from 1 while ccLine counts from 0; quotes let a text
  // hold '='.
  const char* expressions[] = {
      "type=Request,Accept sender=sink",
      "TYPE=ps_rdy",
      "os=Hard_Reset,cable_reset",
      "crc=bad",
      "errors=crc,invalid",
      "cc=2",
      "text=\"Position=1\"",
      "type=request crc=good",
  };
  static_assert(std::size(cases) == std::size(expressions));
  for (const auto& doc : docs) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(expressions[i]);
      qv::CMessageSelection selection;
      CFindCriteria criteria;
      std::string error;
      ASSERT_TRUE(qv::ParseFilterExpression(expressions[i], criteria, error)) << error;
      // Only the filter is set: no range and no count, so every message is offered.
      selection.filter = criteria;
      std::vector<int> expected;
      for (const auto& p : doc->store.Packets())
        if (cases[i](*p)) expected.push_back(p->index);
      EXPECT_EQ(Taken(doc->store, selection), expected);
    }
  }
}

// The parsed expression must fill the same fields the filter dialog does.
TEST(MessageFilterWords, TheDialogsCriteria) {
  CFindCriteria c;
  std::string error;
  ASSERT_TRUE(qv::ParseFilterExpression("type=Request sender=sink os=SOP", c, error)) << error;
  EXPECT_EQ(c.mode, CFindCriteria::kModeFilter);
  EXPECT_EQ(c.sink, 1);
  EXPECT_EQ(c.source, 0);
  // The four flags of groups the expression does not name sum to 4, so they stay switched on.
  EXPECT_EQ(c.dfp + c.ufp + c.cc1 + c.cc2, 4);  // groups not named stay open
  EXPECT_EQ(c.sop, 1);
  // "os=SOP" turns off every other ordered set.
  EXPECT_EQ(c.hardReset + c.sopPrime, 0);
  // Exactly one message type flag is on, and it is the one for the Request data message.
  int on = 0;
  for (int32_t f : c.messageTypes) on += f;
  EXPECT_EQ(on, 1);
  EXPECT_EQ(
      c.messageTypes[static_cast<size_t>(qv::MessageTypeFlagIndex(qv::MessageKind::kData, qv::kDataRequest))],
      1);
}

// Every refused expression yields an error that quotes the offending word, or names the problem,
// on a single line.
TEST(MessageFilterWords, BadExpressionsNameTheirWord) {
  struct Case {
    const char* expression;
    const char* named;
  } cases[] = {
      {"type=Reqest", "'Reqest'"},
      {"type=Request sender=both", "'both'"},
      {"colour=red", "'colour'"},
      {"crc", "'crc'"},
      {"crc=", "'crc='"},
      {"os=SOP,SOP'''", "'SOP'''"},
      {"text=\"open", "unclosed quote"},
      {"   ", "empty"},
      {"cc=3", "'3'"},
  };
  // Cases: a misspelt type, an unknown sender, an unknown key, a word with no '=', an empty value,
  // one bad item in a list, an unclosed quote, blanks only, and a CC line out of range.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    CFindCriteria criteria;
    std::string error;
    EXPECT_FALSE(qv::ParseFilterExpression(c.expression, criteria, error));
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

// A bound is either a bare message index or a time with a unit; times are compared in
// microseconds, so "0.5s" is 500000 and "700ms" is 700000.
TEST_F(MessageFilter, RangesAndCount) {
  CCaptureStore& store = docs[0]->store;
  struct Case {
    const char* from;
    const char* to;
    int64_t count;
    std::function<bool(const CCCPacket&)> expected;
  } cases[] = {
      {"3", "5", -1, [](const CCCPacket& p) { return p.index >= 3 && p.index <= 5; }},
      {"0.5s", "700ms", -1, [](const CCCPacket& p) { return p.time >= 500000 && p.time <= 700000; }},
      {"386737us", nullptr, 2, [](const CCCPacket& p) { return p.time >= 386737; }},
      {nullptr, nullptr, 0, [](const CCCPacket&) { return false; }},
  };
  for (const Case& c : cases) {
    qv::CMessageSelection selection;
    qv::MessageBound b;
    if (c.from) {
      ASSERT_TRUE(qv::ParseMessageBound(c.from, b)) << c.from;
      selection.from = b;
    }
    if (c.to) {
      ASSERT_TRUE(qv::ParseMessageBound(c.to, b)) << c.to;
      selection.to = b;
    }
    // A count of -1 leaves the range unlimited; 0 takes nothing; a positive count keeps only that
    // many of the first matches.
    selection.count = c.count;
    std::vector<int> expected;
    for (const auto& p : store.Packets())
      if (c.expected(*p)) expected.push_back(p->index);
    // Trims the expected list the same way, so "386737us" with a count of 2 expects the first two
    // messages at or after that time.
    if (c.count > 0 && expected.size() > static_cast<size_t>(c.count))
      expected.resize(static_cast<size_t>(c.count));
    EXPECT_EQ(Taken(store, selection), expected) << (c.from ? c.from : "-");
  }
  qv::MessageBound b;
  // Refused: empty, a fraction without a unit, a negative number, a unit alone, an unknown unit, a
  // number without a unit, and a value too large for a double.
  for (const char* bad : {"", "1.5", "-3", "s", "1.5h", "ms", "1e400s"})
    EXPECT_FALSE(qv::ParseMessageBound(bad, b)) << bad;
}

}  // namespace

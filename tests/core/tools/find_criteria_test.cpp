/*
 * Tests the rules that decide where a search stops and what the display filter shows: the
 * invalid-packet reason, how header words map to message-type flags, the MatchFind and PassFilter
 * steps, the text criterion, dialog enable states drawn from capture statistics, and the row walk
 * of FindRow. Header builds a 16-bit header word and Msg wraps it in a packet that decodes
 * cleanly, so each case changes only the fields it tests. Most cases start from a default
 * CFindCriteria, whose checked boxes the cases show include CC1, Source, DFP, SOP, SOP' and SOP''
 * but no message type and not Hard Reset, or from one set with SetAll(true).
 */
#include "core/tools/find_criteria.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// Header word: message type, data objects, revision field (0-3), power role bit, data role bit, extended.
uint16_t Header(int type, int numDo = 0, int rev = 2, int power = 1, int data = 1, int ext = 0) {
  // Bits: type 0-4, data role 5, revision 6-7, power role 8, data-object count 12-14, extended 15.
  // With the defaults, Header(1) = 256 + 128 + 32 + 1 = 0x1A1: a GoodCRC from a Source and DFP
  // with revision field 2. Nothing masks the arguments, so the type must stay below 32 and the
  // count below 8.
  return static_cast<uint16_t>((ext << 15) | (numDo << 12) | (power << 8) | (rev << 6) | (data << 5) | type);
}

// A well-decoded message on CC1 unless the caller changes it.
std::unique_ptr<CCCPacket> Msg(uint32_t os, uint16_t header) {
  auto p = std::make_unique<CCCPacket>();
  p->index = 0;
  p->type = os;
  p->ccLine = 0;
  p->edgeCount = 300;
  p->preambleFound = true;
  p->preambleLength = 64;
  p->unitInterval = 3.33f;
  // Hard and cable resets carry no CRC or end-of-packet, so those flags start clear and byteCount
  // is 0; the header is still written into data, where a reset case can read it.
  bool reset = os == qv::kTypeHardReset || os == qv::kTypeCableReset;
  p->hasCrc = !reset;
  p->crcOk = !reset;
  p->eopFound = !reset;
  // The header goes low byte first into the first two data bytes, the two bytes byteCount 2 marks
  // as received.
  p->data[0] = static_cast<uint8_t>(header);
  p->data[1] = static_cast<uint8_t>(header >> 8);
  p->byteCount = reset ? 0 : 2;
  p->receivedCrc = reset ? 0xFFFFFFFFu : 0x12345678u;
  return p;
}

// Linear search of the flag table by exact name; -1 when no flag carries that label.
int FlagOf(const char* label) {
  for (int i = 0; i < qv::kMessageTypeFlagCount; ++i)
    if (std::string(qv::kMessageTypeFlags[static_cast<size_t>(i)].name) == label) return i;
  return -1;
}

TEST(FindCriteria, InvalidPacketRule) {
  struct Case {
    const char* name;
    int edges;
    bool preamble, crcOk, eop;
    uint32_t os;
    float ui;
    int reason;
  } cases[] = {
      {"good", 300, true, true, true, qv::kTypeSop, 3.33f, -1},
      {"no preamble", 300, false, false, false, qv::kTypeSop, 0.0f, qv::kColPreambleLength},
      {"crc before eop", 300, true, false, false, qv::kTypeSop, 3.33f, qv::kColCrc},
      {"no eop", 300, true, true, false, qv::kTypeSop, 3.33f, qv::kColPayload},
      {"ui 3.80", 300, true, true, true, qv::kTypeSop, 3.80f, qv::kColUnitInterval},
      {"ui 3.02", 300, true, true, true, qv::kTypeSop, 3.02f, qv::kColUnitInterval},
      {"ui 3.03", 300, true, true, true, qv::kTypeSop, 3.03f, -1},
      {"ui 3.70", 300, true, true, true, qv::kTypeSop, 3.70f, -1},
      {"hard reset has no crc or eop", 300, true, false, false, qv::kTypeHardReset, 3.33f, -1},
      {"cable reset out of ui", 300, true, false, false, qv::kTypeCableReset, 3.9f, qv::kColUnitInterval},
      {"no edges is never invalid", 0, false, false, false, qv::kTypeNoOrderedSet, 0.0f, -1},
  };
  // Each case overwrites the five fields the rule reads on a clean SOP GoodCRC and expects the
  // column the reason is shown on, or -1 for a valid packet.
  for (const Case& c : cases) {
    auto p = Msg(c.os, Header(1));
    p->edgeCount = c.edges;
    p->preambleFound = c.preamble;
    p->crcOk = c.crcOk;
    p->eopFound = c.eop;
    p->unitInterval = c.ui;
    EXPECT_EQ(qv::InvalidReasonColumn(*p), c.reason) << c.name;
  }
}

TEST(FindCriteria, MessageTypeFlagsAndClassification) {
  // 56 flags in all; the box-order checks below rely on this count (label 55 is the last).
  ASSERT_EQ(qv::kMessageTypeFlags.size(), 56u);
  struct Case {
    uint16_t header;
    const char* label;  // nullptr: no flag
  } cases[] = {
      {Header(1), "GoodCRC"},
      {Header(19), "FR_Swap"},
      {Header(24), "Get_Revision"},
      {Header(1, 2), "Source_Capabilities"},
      {Header(15, 1), "Vendor_Defined"},
      {Header(13, 1), nullptr},                   // data type 13 does not exist
      {Header(12, 1, 2, 0, 0, 1), "PPS_Status"},  // extended from revision 3.0
      {Header(30, 7, 3, 0, 0, 1), "Vendor_Defined_Extended"},
      {Header(12, 1, 1, 0, 0, 1), "Revision"},  // revision 2.0: bit 15 ignored, data message 12
      {Header(0x13, 0, 1), "Accept"},           // revision 2.0 reads 4 bits: 0x13 -> 3
      {Header(25), nullptr},
  };
  for (const auto& c : cases) {
    // ClassifyHeader gives a kind and number and MessageTypeFlagIndex turns them into a table
    // index or -1. The revision field decides the reading: with field 1, bit 15 is ignored, so
    // Header(12,1,1,0,0,1) is data message 12, and the type is read in 4 bits, so 0x13 becomes 3;
    // with field 2, the same set bit 15 makes type 12 PPS_Status.
    qv::MessageClass mc = qv::ClassifyHeader(c.header);
    int idx = qv::MessageTypeFlagIndex(mc.kind, mc.number);
    if (c.label == nullptr) {
      EXPECT_EQ(idx, -1) << std::hex << c.header;
    } else {
      ASSERT_GE(idx, 0) << c.label;
      EXPECT_STREQ(qv::kMessageTypeFlags[static_cast<size_t>(idx)].name, c.label);
    }
  }
  // The dialog's boxes: every flag once, alphabetical whatever the case.
  const auto order = qv::MessageTypeBoxOrder();
  // Counting each index of the order: 56 counts of exactly one means every flag appears once,
  // since a repeat would give some flag a count of two.
  std::array<int, qv::kMessageTypeFlagCount> seen{};
  for (int i : order) ++seen[static_cast<size_t>(i)];
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), qv::kMessageTypeFlagCount);
  auto label = [&](size_t k) {
    return std::string(qv::kMessageTypeFlags[static_cast<size_t>(order[k])].name);
  };
  EXPECT_EQ(label(0), "Accept");
  EXPECT_EQ(label(1), "Alert");
  EXPECT_EQ(label(55), "Wait");
  EXPECT_EQ(label(52), "VCONN_Swap");
}

// Each case edits a default CFindCriteria and a clean SOP GoodCRC from a Source/DFP on CC1, then
// expects the column MatchFind stops on, or -1. The cases cover the channel, ordered-set, role,
// invalid, CRC and type checks, and show that a checked reset or debug ordered set stops on the
// ordered-set column rather than the type column.
TEST(FindCriteria, MatchFindSteps) {
  struct Case {
    const char* name;
    void (*setup)(CFindCriteria&, CCCPacket&);
    int expected;
  } cases[] = {
      {"defaults: no type checked, no hit", [](CFindCriteria&, CCCPacket&) {}, -1},
      {"type checked: hit on the type column", [](CFindCriteria& f, CCCPacket&) { f.messageTypes[0] = 1; },
       qv::kColMessageType},
      {"channel unchecked",
       [](CFindCriteria& f, CCCPacket&) {
         f.messageTypes[0] = 1;
         f.cc1 = 0;
       },
       -1},
      {"other channel values pass",
       [](CFindCriteria& f, CCCPacket& p) {
         f.messageTypes[0] = 1;
         f.cc1 = f.cc2 = 0;
         p.ccLine = 5;
       },
       qv::kColMessageType},
      {"power role: source bit needs Source",
       [](CFindCriteria& f, CCCPacket&) {
         f.messageTypes[0] = 1;
         f.source = 0;
       },
       -1},
      {"data role: DFP bit needs DFP",
       [](CFindCriteria& f, CCCPacket&) {
         f.messageTypes[0] = 1;
         f.dfp = 0;
       },
       -1},
      {"hard reset unchecked", [](CFindCriteria&, CCCPacket& p) { p.type = qv::kTypeHardReset; }, -1},
      {"hard reset checked: column 7 whatever its header",
       [](CFindCriteria& f, CCCPacket& p) {
         p.type = qv::kTypeHardReset;
         f.hardReset = 1;
         // Both power roles are cleared and the reset still hits, so a checked hard reset is not
         // held back by the role boxes in a find.
         f.source = f.sink = 0;
       },
       qv::kColOrderedSet},
      // SOP'' is treated as SOP and SOP' are: a checked box lets the message on to the type step, so a
      // search for one message type does not stop at every SOP'' message.
      {"SOP'' checked, no type checked: no hit",
       [](CFindCriteria&, CCCPacket& p) { p.type = qv::kTypeSopDoublePrime; }, -1},
      {"SOP'' checked, its type checked: hit on the type column",
       [](CFindCriteria& f, CCCPacket& p) {
         p.type = qv::kTypeSopDoublePrime;
         f.messageTypes[0] = 1;
       },
       qv::kColMessageType},
      {"SOP'' unchecked",
       [](CFindCriteria& f, CCCPacket& p) {
         p.type = qv::kTypeSopDoublePrime;
         f.sopDoublePrime = 0;
         f.messageTypes[0] = 1;
       },
       -1},
      {"SOP' unchecked",
       [](CFindCriteria& f, CCCPacket& p) {
         p.type = qv::kTypeSopPrime;
         f.sopPrime = 0;
         f.messageTypes[0] = 1;
       },
       -1},
      {"debug ordered set checked",
       [](CFindCriteria& f, CCCPacket& p) {
         p.type = qv::kTypeSopPrimeDebug;
         f.sopPrimeDebug = 1;
       },
       qv::kColOrderedSet},
      {"invalid packet replaces the pending column 7",
       [](CFindCriteria& f, CCCPacket& p) {
         p.type = qv::kTypeHardReset;
         p.unitInterval = 3.8f;
         f.hardReset = 1;
         // The reset's unit interval of 3.8 is out of range; with Invalid Packet checked the
         // unit-interval column is reported instead of the ordered-set column the reset would stop
         // on.
         f.invalidPacket = 1;
       },
       qv::kColUnitInterval},
      {"invalid packet with Invalid Packet clear goes on to the type",
       [](CFindCriteria&, CCCPacket& p) { p.eopFound = false; }, -1},
      {"invalid packet checked",
       [](CFindCriteria& f, CCCPacket& p) {
         // No end-of-packet makes the packet invalid, and the payload column is its reason, as in
         // InvalidPacketRule.
         p.eopFound = false;
         f.invalidPacket = 1;
       },
       qv::kColPayload},
      {"crc error checked wins over the invalid reason",
       [](CFindCriteria& f, CCCPacket& p) {
         p.crcOk = false;
         f.invalidPacket = 1;
         f.crcError = 1;
       },
       qv::kColCrc},
      {"no ordered set passes the ordered-set step",
       [](CFindCriteria& f, CCCPacket& p) {
         p.type = qv::kTypeNoOrderedSet;
         // Only CC1, Source, DFP and the first type are checked and no ordered-set box is; a
         // message with no ordered set still reaches the type step.
         f.SetAll(false);
         f.cc1 = f.source = f.dfp = 1;
         f.messageTypes[0] = 1;
       },
       qv::kColMessageType},
  };
  for (const Case& c : cases) {
    CFindCriteria f;
    auto p = Msg(qv::kTypeSop, Header(1));
    c.setup(f, *p);
    EXPECT_EQ(f.MatchFind(p.get()), c.expected) << c.name;
  }
  CFindCriteria f;
  // A null row never matches.
  EXPECT_EQ(f.MatchFind(nullptr), -1);
}

TEST(FindCriteria, EachTypeFlagDecidesAlone) {
  // One message of every flag; checking one flag alone finds exactly that message.
  std::vector<std::unique_ptr<CCCPacket>> msgs;
  for (const auto& flag : qv::kMessageTypeFlags) {
    // Control flags get no data objects, data flags one, extended flags one with bit 15 set and
    // revision field 2, so each header classifies back to its own flag.
    uint16_t h = flag.kind == qv::MessageKind::kControl ? Header(flag.number)
                 : flag.kind == qv::MessageKind::kData  ? Header(flag.number, 1)
                                                        : Header(flag.number, 1, 2, 1, 1, 1);
    msgs.push_back(Msg(qv::kTypeSop, h));
  }
  for (int i = 0; i < qv::kMessageTypeFlagCount; ++i) {
    CFindCriteria find;
    find.messageTypes[static_cast<size_t>(i)] = 1;
    // Every box is checked, then only flag i among the types, so the type step alone decides what
    // the filter shows.
    CFindCriteria filter;
    filter.SetAll(true);
    filter.SetAllMessageTypes(false);
    filter.messageTypes[static_cast<size_t>(i)] = 1;
    for (size_t m = 0; m < msgs.size(); ++m) {
      bool self = static_cast<int>(m) == i;
      EXPECT_EQ(find.MatchFind(msgs[m].get()), self ? qv::kColMessageType : -1) << i << " " << m;
      EXPECT_EQ(filter.PassFilter(msgs[m].get()), self) << i << " " << m;
    }
  }
}

TEST(FindCriteria, EachOrderedSetBoxDecidesAlone) {
  // Every ordered set the record can hold, with its box; with one box checked alone, the filter shows that
  // ordered set only and the find stops on it (at the type step for SOP-family messages, on the ordered-set
  // column for the others), and with that box alone clear it is the one hidden.
  struct Box {
    uint32_t os;
    // A member pointer lets one loop check or clear any of the seven ordered-set boxes.
    int32_t CFindCriteria::*flag;
  };
  const Box boxes[] = {
      {qv::kTypeSop, &CFindCriteria::sop},
      {qv::kTypeSopPrime, &CFindCriteria::sopPrime},
      {qv::kTypeSopDoublePrime, &CFindCriteria::sopDoublePrime},
      {qv::kTypeHardReset, &CFindCriteria::hardReset},
      {qv::kTypeCableReset, &CFindCriteria::cableReset},
      {qv::kTypeSopPrimeDebug, &CFindCriteria::sopPrimeDebug},
      {qv::kTypeSopDoublePrimeDebug, &CFindCriteria::sopDoublePrimeDebug},
  };
  // The ordered-set numbers run without a gap from SOP to SOP''_Debug: the table above must hold them all.
  ASSERT_EQ(std::size(boxes), size_t{qv::kTypeSopDoublePrimeDebug - qv::kTypeSop + 1});
  std::vector<std::unique_ptr<CCCPacket>> msgs;
  for (uint32_t os = qv::kTypeSop; os <= qv::kTypeSopDoublePrimeDebug; ++os) {
    // Box k belongs to ordered set SOP + k, so msgs[m] and boxes[b] line up by index.
    ASSERT_EQ(boxes[os - qv::kTypeSop].os, os);
    msgs.push_back(Msg(os, Header(1)));
  }
  for (size_t b = 0; b < std::size(boxes); ++b) {
    CFindCriteria alone;
    alone.SetAll(true);
    // Every ordered-set box is cleared, then the one under test set; every other box stays
    // checked.
    alone.sop = alone.sopPrime = alone.sopDoublePrime = alone.hardReset = alone.cableReset =
        alone.sopPrimeDebug = alone.sopDoublePrimeDebug = 0;
    alone.*boxes[b].flag = 1;
    CFindCriteria allBut;
    allBut.SetAll(true);
    allBut.*boxes[b].flag = 0;
    for (size_t m = 0; m < msgs.size(); ++m) {
      const bool self = m == b;
      // SOP, SOP' and SOP'' are the first three ordered-set numbers; these go on to the type step,
      // which GoodCRC passes because SetAll checked every type, while the others stop on the
      // ordered-set column.
      const bool sopFamily = msgs[m]->type <= qv::kTypeSopDoublePrime;
      EXPECT_EQ(alone.PassFilter(msgs[m].get()), self) << "box " << b << ", message " << m;
      EXPECT_EQ(allBut.PassFilter(msgs[m].get()), !self) << "box " << b << ", message " << m;
      const int hit = self ? (sopFamily ? qv::kColMessageType : qv::kColOrderedSet) : -1;
      EXPECT_EQ(alone.MatchFind(msgs[m].get()), hit) << "box " << b << ", message " << m;
    }
  }
}

TEST(FindCriteria, TextCriterion) {
  auto p = Msg(qv::kTypeSop, Header(1));
  p->ccLine = 1;
  CFindCriteria f;
  f.cc2 = 0;  // the text hit wins over every other criterion
  f.enableText = 1;
  f.text = "";
  EXPECT_EQ(f.MatchFind(p.get()), qv::kColNumber) << "an empty text hits the first non-empty column";
  // Lower-case text still hits the type column, so case does not matter to the text match.
  f.text = "goodcrc";
  EXPECT_EQ(f.MatchFind(p.get()), qv::kColMessageType);
  f.text = "cc2";
  EXPECT_EQ(f.MatchFind(p.get()), qv::kColChannel);
  f.text = "no such text";
  EXPECT_EQ(f.MatchFind(p.get()), -1);
  f.enableText = 0;
  // With the text criterion off, GetFilterText reports nothing although text still holds a string.
  EXPECT_EQ(f.GetFilterText(), "");

  // The display filter: a text without a hit hides; an empty text is ignored.
  CFindCriteria filter;
  filter.mode = CFindCriteria::kModeFilter;
  filter.SetAll(true);
  filter.enableText = 1;
  filter.text = "";
  // In the display filter an empty text hides nothing, while a text without a hit hides the
  // message.
  EXPECT_TRUE(filter.PassDisplayFilter(p.get()));
  filter.text = "GoodCRC";
  EXPECT_TRUE(filter.PassDisplayFilter(p.get()));
  filter.text = "Accept";
  EXPECT_FALSE(filter.PassDisplayFilter(p.get()));
  filter.enableText = 0;  // the text only counts while enabled
  EXPECT_TRUE(filter.PassDisplayFilter(p.get()));
  EXPECT_FALSE(filter.PassDisplayFilter(nullptr));
}

TEST(FindCriteria, FilterWithEveryBoxCheckedAndErrorGroups) {
  std::vector<std::unique_ptr<CCCPacket>> msgs;
  msgs.push_back(Msg(qv::kTypeSop, Header(1)));                   // error-free
  // Power 0 and data 0 make this a Sink and UFP, the only such message among those with a header.
  msgs.push_back(Msg(qv::kTypeSopPrime, Header(3, 0, 2, 0, 0)));  // error-free, sink/UFP
  // Header word 0 has power bit 0, so this reset counts as a Sink, as does message 5 below.
  msgs.push_back(Msg(qv::kTypeHardReset, 0));                     // error-free reset
  msgs.push_back(Msg(qv::kTypeSop, Header(1)));                   // CRC error (invalid too)
  msgs.back()->crcOk = false;
  msgs.push_back(Msg(qv::kTypeSop, Header(1)));  // invalid by its unit interval only
  msgs.back()->unitInterval = 3.9f;
  msgs.push_back(Msg(qv::kTypeNoOrderedSet, 0));  // no preamble, no CRC checked: invalid only
  msgs.back()->preambleFound = false;
  msgs.back()->hasCrc = msgs.back()->crcOk = msgs.back()->eopFound = false;
  // Control type 25 has no flag, so the type boxes never hide it.
  msgs.push_back(Msg(qv::kTypeSop, Header(25)));  // no flag for this type: passes
  msgs.push_back(Msg(qv::kTypeSopDoublePrimeDebug, Header(1)));
  msgs.back()->ccLine = 1;

  struct Case {
    const char* name;
    void (*change)(CFindCriteria&);
    std::vector<bool> shown;
  } cases[] = {
      {"every box", [](CFindCriteria&) {}, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"No Errors clear hides exactly the error-free",
       [](CFindCriteria& f) { f.noErrors = 0; },
       {0, 0, 0, 1, 1, 1, 0, 0}},
      {"Invalid Packet clear", [](CFindCriteria& f) { f.invalidPacket = 0; }, {1, 1, 1, 0, 0, 0, 1, 1}},
      {"CRC Error clear", [](CFindCriteria& f) { f.crcError = 0; }, {1, 1, 1, 0, 1, 1, 1, 1}},
      {"Hard Reset clear", [](CFindCriteria& f) { f.hardReset = 0; }, {1, 1, 0, 1, 1, 1, 1, 1}},
      {"Sink clear hits every ordered set", [](CFindCriteria& f) { f.sink = 0; }, {1, 0, 0, 1, 1, 0, 1, 1}},
      {"CC2 clear", [](CFindCriteria& f) { f.cc2 = 0; }, {1, 1, 1, 1, 1, 1, 1, 0}},
      {"all types clear: types without a flag pass (a header word 0 is control type 0)",
       [](CFindCriteria& f) { f.SetAllMessageTypes(false); },
       {0, 0, 1, 0, 0, 1, 1, 0}},
      {"nothing checked", [](CFindCriteria& f) { f.SetAll(false); }, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // Each case starts from every box checked, changes one group and lists whether PassFilter shows
  // each message. A CRC-error message is hidden by clearing either CRC Error or Invalid Packet, an
  // invalid one with a good CRC only by Invalid Packet; and unlike a find, the filter applies the
  // role boxes to resets, so clearing Sink hides messages 1, 2 and 5.
  for (const Case& c : cases) {
    CFindCriteria f;
    f.SetAll(true);
    c.change(f);
    for (size_t i = 0; i < msgs.size(); ++i)
      EXPECT_EQ(f.PassFilter(msgs[i].get()), c.shown[i]) << c.name << ", message " << i;
  }
  CFindCriteria f;
  // A null row is never shown.
  EXPECT_FALSE(f.PassFilter(nullptr));
}

TEST(FindCriteria, SetAllLeavesModeDirectionAndTextAlone) {
  CFindCriteria f;
  f.direction = CFindCriteria::kBackward;
  f.mode = CFindCriteria::kModeFilter;
  f.allowChangeAll = 1;
  f.enableText = 1;
  f.text = "x";
  // SetAll touches only the criteria boxes and types; direction, mode, allowChangeAll and the text
  // survive both calls.
  f.SetAll(true);
  EXPECT_TRUE(f.hardReset && f.sopDoublePrimeDebug && f.invalidPacket && f.crcError && f.noErrors);
  for (int32_t t : f.messageTypes) EXPECT_EQ(t, 1);
  f.SetAll(false);
  EXPECT_FALSE(f.cc1 || f.sop || f.source || f.ufp || f.noErrors || f.messageTypes[55]);
  EXPECT_EQ(f.direction, CFindCriteria::kBackward);
  EXPECT_EQ(f.mode, CFindCriteria::kModeFilter);
  EXPECT_EQ(f.allowChangeAll, 1);
  EXPECT_EQ(f.GetFilterText(), "x");
}

TEST(FindCriteria, ControlStatesFromStatistics) {
  CFindCriteria f;
  // No statistics are attached yet, so only visibility is decided.
  qv::FindControlStates s = f.UpdateControlStates();
  EXPECT_TRUE(s.directionVisible);
  EXPECT_FALSE(s.enableStatesKnown) << "without statistics the enable states stay as they are";

  // A capture with three SOP messages on CC1, one hard reset, one message of each of three types
  // and one missing end-of-packet: each box is enabled only where a count shows such messages, and
  // role fields of 2 enable Source and UFP but not Sink or DFP.
  PacketStatistics st;
  st.cc1Messages = 3;
  st.sopCount = 3;
  st.hardResetCount = 1;
  st.sourceRole = 2;
  st.ufpRole = 2;
  st.controlTypeCount[19] = 1;   // FR_Swap
  st.extendedTypeCount[12] = 1;  // PPS_Status
  st.dataTypeCount[15] = 1;      // Vendor_Defined
  st.noEop = 1;
  f.statistics = &st;
  // Filter mode hides the direction controls.
  f.mode = CFindCriteria::kModeFilter;
  s = f.UpdateControlStates();
  EXPECT_FALSE(s.directionVisible);
  EXPECT_TRUE(s.enableStatesKnown);
  EXPECT_TRUE(s.cc1);
  EXPECT_FALSE(s.cc2);
  EXPECT_TRUE(s.sop && s.hardReset);
  EXPECT_FALSE(s.sopPrime || s.cableReset || s.sopDoublePrimeDebug);
  EXPECT_TRUE(s.source && s.ufp);
  EXPECT_FALSE(s.sink || s.dfp);
  for (int i = 0; i < qv::kMessageTypeFlagCount; ++i) {
    bool want = i == FlagOf("FR_Swap") || i == FlagOf("PPS_Status") || i == FlagOf("Vendor_Defined");
    EXPECT_EQ(s.messageTypes[static_cast<size_t>(i)], want)
        << qv::kMessageTypeFlags[static_cast<size_t>(i)].name;
  }
  EXPECT_TRUE(s.invalidPacket);
  EXPECT_FALSE(s.crcError);
  EXPECT_TRUE(s.noErrors);

  // With allowChangeAll and enableText set, boxes whose counts are zero are enabled as well.
  f.allowChangeAll = 1;
  f.enableText = 1;
  s = f.UpdateControlStates();
  EXPECT_TRUE(s.cc2 && s.cableReset && s.sink && s.dfp && s.crcError && s.messageTypes[0]);

  // Typing into the text box is what switches the text criterion on; emptying it switches it off.
  f.enableText = 0;
  f.TypeText("Source_Cap");
  EXPECT_EQ(f.enableText, 1);
  EXPECT_EQ(f.text, "Source_Cap");
  f.TypeText("");
  EXPECT_EQ(f.enableText, 0);
}

TEST(FindCriteria, SearchWalk) {
  // Rows: 0 GoodCRC, 1 no message, 2 Accept, 3 GoodCRC, 4 Accept; the criteria find Accept.
  std::vector<std::unique_ptr<CCCPacket>> msgs;
  // Type 0 leaves a null row, a row without a message, which the walk passes over.
  for (int type : {1, 0, 3, 1, 3}) msgs.push_back(type ? Msg(qv::kTypeSop, Header(type)) : nullptr);
  auto row = [&](int r) { return static_cast<const CCCPacket*>(msgs[static_cast<size_t>(r)].get()); };
  CFindCriteria f;
  f.messageTypes[static_cast<size_t>(FlagOf("Accept"))] = 1;
  struct Case {
    int selected, step, expected;
  } cases[] = {
      {-1, +1, 2}, {-1, -1, 4},               // no selection: from the first or the last row on
      {0, +1, 2},  {2, +1, 4},  {4, +1, -1},  // from the last row: not found at once
      {4, -1, 2},  {2, -1, -1}, {0, -1, -1},
  };
  // Without wrap the selected row is skipped and the walk stops at the end: from row 4 forward no
  // row is left, so -1.
  for (const Case& c : cases)
    EXPECT_EQ(f.FindRow(row, 5, c.selected, c.step), c.expected) << c.selected << " " << c.step;
  // Wrapping: past the end the walk goes on from the other end, up to the selected row itself.
  struct WrapCase {
    int selected, step, expected;
    bool wrapped;
  } wrapCases[] = {
      {4, +1, 2, true},  {2, -1, 4, true},   {0, -1, 4, true},  // round the end
      {0, +1, 2, false}, {-1, +1, 2, false},                    // a hit before the end: no wrap
  };
  for (const WrapCase& c : wrapCases) {
    // wrapped starts as the opposite of the expected value, so the check proves FindRow writes it
    // whatever the outcome.
    bool wrapped = !c.wrapped;
    EXPECT_EQ(f.FindRow(row, 5, c.selected, c.step, true, &wrapped), c.expected)
        << c.selected << " " << c.step;
    EXPECT_EQ(wrapped, c.wrapped) << c.selected << " " << c.step;
  }
  CFindCriteria lone;  // the only hit is the selected row: found again, after a wrap
  lone.messageTypes[static_cast<size_t>(FlagOf("GoodCRC"))] = 1;
  bool wrapped = false;
  // Only row 1 holds GoodCRC here: from row 1 forward the walk tries rows 2 and 0, wraps, and ends
  // on row 1 itself.
  EXPECT_EQ(lone.FindRow([&](int r) { return r == 1 ? row(0) : row(1); }, 3, 1, +1, true, &wrapped), 1);
  EXPECT_TRUE(wrapped);
  // Zero rows give -1 even with wrap on.
  EXPECT_EQ(lone.FindRow(row, 0, -1, +1, true, &wrapped), -1);
  // Without a selection the end rows themselves are tried.
  CFindCriteria good;
  good.messageTypes[static_cast<size_t>(FlagOf("GoodCRC"))] = 1;
  // Rows 0 and 3 hold GoodCRC: without a selection a forward walk tries row 0 itself, a backward
  // one starts at row 4 and reaches 3.
  EXPECT_EQ(good.FindRow(row, 5, -1, +1), 0);
  EXPECT_EQ(good.FindRow(row, 5, -1, -1), 3);
  EXPECT_EQ(good.FindRow(row, 0, -1, +1), -1);
}

}  // namespace

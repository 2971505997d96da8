// The protocol's names as a user reads them, written out here once more: every message type built by the
// simulator must carry the same name in the list's Type column and in the find dialog's check box, and the
// ordered sets must read as the list and the raw decode show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/capture/capture_records.h"
#include "core/pd/pd_names.h"
#include "core/sim/pd_message.h"
#include "core/tools/find_criteria.h"

namespace {

using qv::MessageKind;

struct Expected {
  MessageKind kind;
  int number;
  const char* name;
};

constexpr MessageKind C = MessageKind::kControl, D = MessageKind::kData, E = MessageKind::kExtended;
const Expected kNames[] = {
    {C, 1, "GoodCRC"},
    {C, 2, "GotoMin"},
    {C, 3, "Accept"},
    {C, 4, "Reject"},
    {C, 5, "Ping"},
    {C, 6, "PS_RDY"},
    {C, 7, "Get_Source_Cap"},
    {C, 8, "Get_Sink_Cap"},
    {C, 9, "DR_Swap"},
    {C, 10, "PR_Swap"},
    {C, 11, "VCONN_Swap"},
    {C, 12, "Wait"},
    {C, 13, "Soft_Reset"},
    {C, 14, "Data_Reset"},
    {C, 15, "Data_Reset_Complete"},
    {C, 16, "Not_Supported"},
    {C, 17, "Get_Source_Cap_Extended"},
    {C, 18, "Get_Status"},
    {C, 19, "FR_Swap"},
    {C, 20, "Get_PPS_Status"},
    {C, 21, "Get_Country_Codes"},
    {C, 22, "Get_Sink_Cap_Extended"},
    {C, 23, "Get_Source_Info"},
    {C, 24, "Get_Revision"},
    {D, 1, "Source_Capabilities"},
    {D, 2, "Request"},
    {D, 3, "BIST"},
    {D, 4, "Sink_Capabilities"},
    {D, 5, "Battery_Status"},
    {D, 6, "Alert"},
    {D, 7, "Get_Country_Info"},
    {D, 8, "Enter_USB"},
    {D, 9, "EPR_Request"},
    {D, 10, "EPR_Mode"},
    {D, 11, "Source_Info"},
    {D, 12, "Revision"},
    {D, 15, "Vendor_Defined"},
    {E, 1, "Source_Capabilities_Extended"},
    {E, 2, "Status"},
    {E, 3, "Get_Battery_Cap"},
    {E, 4, "Get_Battery_Status"},
    {E, 5, "Battery_Capabilities"},
    {E, 6, "Get_Manufacturer_Info"},
    {E, 7, "Manufacturer_Info"},
    {E, 8, "Security_Request"},
    {E, 9, "Security_Response"},
    {E, 10, "Firmware_Update_Request"},
    {E, 11, "Firmware_Update_Response"},
    {E, 12, "PPS_Status"},
    {E, 13, "Country_Info"},
    {E, 14, "Country_Codes"},
    {E, 15, "Sink_Capabilities_Extended"},
    {E, 16, "Extended_Control"},
    {E, 17, "EPR_Source_Capabilities"},
    {E, 18, "EPR_Sink_Capabilities"},
    {E, 30, "Vendor_Defined_Extended"},
};

// The simulator's message of this kind and number (revision 3.0, so GotoMin and Ping read as deprecated).
CCCPacket Built(const Expected& e) {
  namespace sim = qv::sim;
  const sim::HeaderBits h{};
  sim::PdMessage m;
  switch (e.kind) {
    case C:
      m = sim::ControlMessage(sim::OrderedSet::kSop, e.number, h);
      break;
    case D:
      m = sim::DataMessage(sim::OrderedSet::kSop, e.number, h, {0x12345678});
      break;
    case E:
      m = sim::ExtendedMessage(sim::OrderedSet::kSop, e.number, h, sim::ExtendedHeader(2, false, 0, false),
                               {1, 2});
      break;
  }
  CCCPacket p;
  p.type = qv::kTypeSop;
  p.preambleFound = p.crcOk = p.hasCrc = p.eopFound = true;
  p.byteCount = static_cast<int32_t>(std::min(m.bytes.size(), p.data.size()));
  std::copy_n(m.bytes.begin(), p.byteCount, p.data.begin());
  return p;
}

TEST(Vocabulary, EveryMessageTypeNamedAlikeInTheListAndTheFindDialog) {
  ASSERT_EQ(std::size(kNames), qv::kMessageTypeFlags.size());
  for (size_t i = 0; i < std::size(kNames); ++i) {
    const Expected& e = kNames[i];
    SCOPED_TRACE(e.name);
    const CCCPacket p = Built(e);
    std::string listName = e.name;
    if (e.kind == C && (e.number == 2 || e.number == 5)) listName += " (Deprecated)";
    EXPECT_EQ(qv::GetMessageTypeName(p), listName);
    // The find list: in the dialog's order, and the message lands on its own check box.
    EXPECT_STREQ(qv::kMessageTypeFlags[i].name, e.name);
    const qv::MessageClass c = qv::ClassifyHeader(p.Header());
    EXPECT_EQ(qv::MessageTypeFlagIndex(c.kind, c.number), static_cast<int>(i));
  }
}

TEST(Vocabulary, OrderedSetNames) {
  const char* const names[] = {"SOP",         "SOP'",       "SOP''",      "Hard Reset",
                               "Cable Reset", "SOP'_Debug", "SOP''_Debug"};
  for (uint32_t t = 1; t <= 7; ++t) EXPECT_STREQ(qv::OrderedSetName(t), names[t - 1]) << t;
  EXPECT_EQ(qv::OrderedSetName(0), nullptr);
  EXPECT_EQ(qv::OrderedSetName(qv::kTypeNoOrderedSet), nullptr);
  // The list's OS column shows the SOP family and the resets only.
  EXPECT_STREQ(qv::GetOrderedSetName(qv::kTypeCableReset), "Cable Reset");
  EXPECT_STREQ(qv::GetOrderedSetName(qv::kTypeSopPrimeDebug), "Invalid");
  EXPECT_STREQ(qv::GetOrderedSetName(qv::kTypeUnknownOrderedSet), "Invalid");
}

}  // namespace

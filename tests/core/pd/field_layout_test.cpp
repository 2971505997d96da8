/*
 * Checks BuildFieldLayout, which splits a packet into entries, each a start bit, an optional named
 * layout and a length: either over the whole message or, with fromBlock set, over the extended
 * data block, which a message that is not extended lacks. Entries() turns the result into "start
 * name" strings and drops the whole-message header entry at bit 0, so most cases compare only the
 * payload. Packets come from the shared test helpers. The cases cover the Discover Identity
 * product-type VDOs, the layout each message kind picks, and the header entry's layout and length.
 */
#include "core/pd/field_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/pd/field_test_packets.h"

namespace qv {
namespace {

using test::Header;

// "start name" per entry after the message header; "start -" for an entry without layout.
std::vector<std::string> Entries(const CCCPacket& p, bool fromBlock, bool skipHeader = true) {
  std::vector<std::string> out;
  const CFieldLayoutEntries built = BuildFieldLayout(p, fromBlock);
  for (const LayoutEntry& e : built.Entries()) {
    // Only the whole-message build drops the entry at bit 0; a block build keeps every entry.
    if (skipHeader && !fromBlock && e.start == 0) continue;
    out.push_back(std::to_string(e.start) + " " + (e.layout ? e.layout->name : "-"));
  }
  return out;
}

// Bits 13–14 hold 01 here, which selects the version 2.x layouts; the 1.0 constant below differs
// only in bit 13.
constexpr uint32_t kVdmDiscoverIdentityAck = 0xFF00A041;  // SVID 0xFF00, version 2.x, ACK, command 1
constexpr uint32_t kVdmDiscoverIdentityAck10 = 0xFF008041;

// ID header with product types pt (UFP or cable) and dt (DFP).
constexpr uint32_t IdHeader(uint32_t pt, uint32_t dt) { return (pt << 27) | (dt << 23) | 0x18D1; }
// A UFP or DFP VDO of version v (its bits 31..29).
constexpr uint32_t Vdo(uint32_t v) { return v << 29; }

// Starts are bit offsets: the 16-bit header, then 32 bits per object. So the VDM header is at 16,
// the ID header at 48 and the first product-type VDO at 144. The product types in the ID header
// and the VDO version bits pick the layouts. A DFP VDO sits at 208 even when the UFP VDO needs
// only 144, and the zero at 176 then gets no entry.
TEST(FieldLayout, DiscoverIdentityAckOfEveryProductType) {
  const std::vector<std::string> common2x = {"16 Structured VDM header, version 2.x",
                                             "48 ID header, SOP, VDM version 2.x", "80 Cert stat VDO",
                                             "112 Product VDO"};
  auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  struct Case {
    const char* what;
    uint32_t type;
    uint16_t headerBits;
    uint32_t vdm;
    std::vector<uint32_t> objects;  // after the VDM header
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"hub that is also a host, UFP VDO 1.3, DFP VDO 1.1",
       kTypeSop,
       0,
       kVdmDiscoverIdentityAck,
       {IdHeader(1, 2), 0, 0, Vdo(3), 0, Vdo(1)},
       with(common2x, {"144 UFP VDO, version 3 and above", "208 DFP VDO, version 1"})},
      {"peripheral and host, UFP VDO 1.2 has a second UFP VDO",
       kTypeSop,
       0,
       kVdmDiscoverIdentityAck,
       {IdHeader(2, 2), 0, 0, Vdo(2), 0, Vdo(2)},
       with(common2x, {"144 UFP VDO, versions 1-2", "176 UFP VDO 2", "208 DFP VDO, version 2 and above"})},
      {"peripheral, UFP VDO 1.0",
       kTypeSop,
       0,
       kVdmDiscoverIdentityAck,
       {IdHeader(2, 0), 0, 0, Vdo(0)},
       with(common2x, {"144 UFP VDO, version 0", "176 UFP VDO 2"})},
      {"power brick answering as DFP",
       kTypeSop,
       test::kDfpBit,
       kVdmDiscoverIdentityAck,
       {IdHeader(0, 3), 0, 0, Vdo(0)},
       with(common2x, {"144 DFP VDO, version 0"})},
      {"DFP without a DFP product type",
       kTypeSop,
       test::kDfpBit,
       kVdmDiscoverIdentityAck,
       {IdHeader(2, 0), 0, 0, 0},
       common2x},
      {"alternate mode adapter, VDM 1.0",
       kTypeSop,
       0,
       kVdmDiscoverIdentityAck10,
       {IdHeader(5, 0), 0, 0, 0},
       {"16 Structured VDM header, version 1.0", "48 ID header, SOP, VDM version 1.0", "80 Cert stat VDO",
        "112 Product VDO", "144 AMA VDO, VDM version 1.0"}},
      {"VCONN-powered device",
       kTypeSop,
       0,
       kVdmDiscoverIdentityAck,
       {IdHeader(6, 0), 0, 0, 0},
       with(common2x, {"144 VPD VDO"})},
      {"undefined product type", kTypeSop, 0, kVdmDiscoverIdentityAck, {IdHeader(0, 0), 0, 0, 0}, common2x},
      {"passive cable",
       kTypeSopPrime,
       0,
       kVdmDiscoverIdentityAck,
       {IdHeader(3, 0), 0, 0, 0},
       {"16 Structured VDM header, version 2.x", "48 ID header, cable plug, VDM version 2.x",
        "80 Cert stat VDO", "112 Product VDO", "144 Passive cable VDO, VDM version 2.x"}},
      {"active cable",
       kTypeSopPrime,
       0,
       kVdmDiscoverIdentityAck,
       {IdHeader(4, 0), 0, 0, 0, 0},
       {"16 Structured VDM header, version 2.x", "48 ID header, cable plug, VDM version 2.x",
        "80 Cert stat VDO", "112 Product VDO", "144 Active cable VDO 1, VDM version 2.x",
        "176 Active cable VDO 2"}},
      {"active cable, VDM 1.0",
       kTypeSopDoublePrime,
       0,
       kVdmDiscoverIdentityAck10,
       {IdHeader(4, 0), 0, 0, 0},
       {"16 Structured VDM header, version 1.0", "48 ID header, cable plug, VDM version 1.0",
        "80 Cert stat VDO", "112 Product VDO", "144 Active cable VDO, VDM version 1.0"}},
  };
  // NumDO counts the VDM header plus the listed objects. The objects are written from byte 6,
  // after the two header bytes and the four VDM header bytes.
  for (const Case& c : cases) {
    auto p =
        test::Message(c.type, Header(15, static_cast<int>(c.objects.size() + 1), 2, c.headerBits), {c.vdm});
    for (size_t i = 0; i < c.objects.size(); ++i)
      test::PutWord(*p, 6 + 4 * static_cast<int>(i), c.objects[i]);
    EXPECT_EQ(Entries(*p, false), c.entries) << c.what;
  }
}

// In a Request, the object position in bits 28–31 picks which of these three objects sets the RDO
// layout. Position 4 points past them and a missing sourceCapsRef leaves nothing to look up, so
// both give no entries.
TEST(FieldLayout, PayloadEntriesByMessageKind) {
  auto caps = test::Message(kTypeSop, Header(1, 3, 1), {0x0801912C, 0x4191912C, 0xC0000000 | 0x0190});
  struct Case {
    const char* what;
    std::unique_ptr<CCCPacket> packet;
    std::vector<std::string> entries;
  };
  std::vector<Case> cases;
  auto request = [&](uint32_t rdo, int rev, const CCCPacket* ref) {
    auto p = test::Message(kTypeSop, Header(2, 1, rev), {rdo});
    p->sourceCapsRef = ref;
    return p;
  };
  // Bit 27 of 0x18000000 is the GiveBack value shown in the name. Revision field 1 names revision
  // 2.0 and field 2 names 3.x.
  cases.push_back({"Request for a fixed object, GiveBack set",
                   request(0x18000000, 1, caps.get()),
                   {"16 Fixed/Variable RDO, revision 2.0, GiveBack 1"}});
  cases.push_back({"Request for a battery object",
                   request(0x20000000, 2, caps.get()),
                   {"16 Battery RDO, revision 3.x, GiveBack 0"}});
  cases.push_back({"Request for a PPS object", request(0x30000000, 2, caps.get()), {"16 PPS RDO"}});
  cases.push_back({"Request past the offered objects", request(0x40000000, 2, caps.get()), {}});
  cases.push_back({"Request without its Source_Capabilities", request(0x10000000, 2, nullptr), {}});
  // EPR_Request carries a PDO as its second object, and that object picks the AVS RDO. With only
  // one object there is nothing to pick from, so a generic entry is used.
  cases.push_back({"EPR_Request for an AVS object",
                   test::Message(kTypeSop, Header(9, 2, 2), {0x98000000, 0xD3C096F0}),
                   {"16 AVS RDO", "48 EPR AVS APDO, source"}});
  cases.push_back({"EPR_Request with one object",
                   test::Message(kTypeSop, Header(9, 1, 2), {0x98000000}),
                   {"16 EPR request objects"}});
  // The sink PDO layout repeats at all seven object positions even though NumDO is 1, just as the
  // DisplayPort capabilities layout does from 48 below.
  cases.push_back({"Sink_Capabilities, revision 2.0",
                   test::Message(kTypeSop, Header(4, 1, 1), {0x0001912C}),
                   {"16 Fixed PDO, sink, revision 2.0", "48 Fixed PDO, sink, revision 2.0",
                    "80 Fixed PDO, sink, revision 2.0", "112 Fixed PDO, sink, revision 2.0",
                    "144 Fixed PDO, sink, revision 2.0", "176 Fixed PDO, sink, revision 2.0",
                    "208 Fixed PDO, sink, revision 2.0"}});
  // A structured VDM header with version bits 00 names version 1.0. An Attention from an SVID
  // without its own layout still gets a generic object entry.
  cases.push_back({"Attention of an unknown SVID",
                   test::Message(kTypeSop, Header(15, 2, 2), {0x12348006, 1}),
                   {"16 Structured VDM header, version 1.0", "48 Attention objects"}});
  cases.push_back({"Discover Modes of DisplayPort",
                   test::Message(kTypeSop, Header(15, 2, 1), {0xFF018043, 0x00000485}),
                   {"16 Structured VDM header, version 1.0", "48 DisplayPort capabilities VDO",
                    "80 DisplayPort capabilities VDO", "112 DisplayPort capabilities VDO",
                    "144 DisplayPort capabilities VDO", "176 DisplayPort capabilities VDO",
                    "208 DisplayPort capabilities VDO"}});
  // Version 2.x with command 4 selects the mode-commands variant of the VDM header.
  cases.push_back({"Enter Mode of TBT3, version 2.x",
                   test::Message(kTypeSop, Header(15, 2, 2), {0x8087A104, 0}),
                   {"16 Structured VDM header, version 2.x, mode commands", "48 TBT3 enter mode VDO"}});
  cases.push_back({"unstructured VDM",
                   test::Message(kTypeSop, Header(15, 1, 1), {0x12340000}),
                   {"16 Unstructured VDM header"}});
  // An extended message has a 16-bit extended header at bit 16, so its data block starts at 32. A
  // cable plug's Status gets its own block layout; from a debug ordered set it gets none.
  cases.push_back({"Status from a cable plug",
                   test::Extended(kTypeSopPrime, 2, 2, {0x20, 0x00}),
                   {"16 Extended message header", "32 Status data block, cable plug"}});
  cases.push_back({"Status from a debug ordered set",
                   test::Extended(kTypeSopPrimeDebug, 2, 2, {0x20, 0x00}),
                   {"16 Extended message header"}});
  // Security_Response splits further into a response header at 32 and the ERROR body at 48. A
  // firmware update request of an unknown kind keeps only its request header entry.
  cases.push_back(
      {"Security_Response ERROR",
       test::Extended(kTypeSop, 9, 4, {0x01, 0x7F, 0x03, 0x00}),
       {"16 Extended message header", "32 Security response header", "48 Security response ERROR"}});
  cases.push_back({"Firmware_Update_Request of an unknown kind",
                   test::Extended(kTypeSop, 10, 2, {0x01, 0x85}),
                   {"16 Extended message header", "32 Firmware update request header"}});
  for (const Case& c : cases) EXPECT_EQ(Entries(*c.packet, false), c.entries) << c.what;
}

// The header entry always starts at 0. Extended messages at revision 3.x get the extended header
// layout and a length of 2112, other messages 112, and revision 2.0 ignores the extended bit. The
// debug ordered set and Hard Reset get an entry with no layout and length 0.
TEST(FieldLayout, HeaderLayoutAndEntryLengths) {
  struct Case {
    uint32_t type;
    uint16_t header;
    const char* layout;  // null: an entry without layout
    int32_t length;
  };
  const Case cases[] = {
      {kTypeSop, Header(1, 1, 1), "SOP header, revision 1.0/2.0", 112},
      {kTypeSop, Header(1, 1, 3), "SOP header, revision 3.x", 112},
      {kTypeSop, Header(1, 1, 2, test::kExtendedBit), "SOP header, revision 3.x, extended", 2112},
      {kTypeSop, Header(1, 1, 1, test::kExtendedBit), "SOP header, revision 1.0/2.0", 112},
      {kTypeSopPrime, Header(1, 0, 0), "Cable plug header, revision 1.0/2.0", 112},
      {kTypeSopDoublePrime, Header(1, 0, 2, test::kExtendedBit), "Cable plug header, revision 3.x, extended",
       2112},
      {kTypeSopPrimeDebug, Header(1, 1, 2), nullptr, 0},
      {kTypeHardReset, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    auto p = test::Message(c.type, c.header);
    const CFieldLayoutEntries built = BuildFieldLayout(*p, false);
    const auto entries = built.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].start, 0);
    EXPECT_EQ(entries[0].layout ? std::string(entries[0].layout->name) : "-", c.layout ? c.layout : "-");
    EXPECT_EQ(entries[0].length, c.length);
    if (!p->IsExtended()) {
      EXPECT_TRUE(Entries(*p, true).empty()) << "no block entries for a message that is not extended";
    }
  }
}

}  // namespace
}  // namespace qv

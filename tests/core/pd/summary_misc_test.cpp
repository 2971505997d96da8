// Which messages have a summary, and the summaries of the small data messages and of Extended_Control.
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/pd/pd_columns.h"
#include "core/pd/pd_summary.h"

namespace {

// Msg builds a good SOP-family packet. The 16-bit header holds the type in its low five bits, the
// revision from bit 6 and the object count from bit 12, written low byte first, and each object
// follows as four little-endian bytes. byteCount covers only the header and objects. For type 3,
// revision 2 and one object the header is 3 | 0x80 | 0x1000 = 0x1083.
CCCPacket Msg(int type, int rev, std::initializer_list<uint32_t> objects, uint32_t os = qv::kTypeSop) {
  CCCPacket p;
  p.type = os;
  p.preambleFound = true;
  p.crcOk = true;
  const uint16_t header =
      static_cast<uint16_t>((type & 0x1F) | (rev << 6) | (static_cast<int>(objects.size()) << 12));
  p.data[0] = static_cast<uint8_t>(header);
  p.data[1] = static_cast<uint8_t>(header >> 8);
  int n = 2;
  for (uint32_t o : objects) {
    for (int b = 0; b < 4; ++b) p.data[n++] = static_cast<uint8_t>(o >> (8 * b));
  }
  p.byteCount = n;
  return p;
}

// Every case is built at revision index 2. The Enter_USB case with two objects gets the count
// error instead of a decoded mode. EPR_Mode actions outside the listed ones fall to "(Unknown
// Action)".
TEST(Summary, DataMessages) {
  struct Case {
    int type;
    std::initializer_list<uint32_t> objects;
    const char* text;
  } cases[] = {
      // BIST
      {3, {0x200000AB}, "Returend BIST Counters (16-bit unsigned integer = 00ABh)"},
      {3, {0xA0001234}, "BIST Shared Test Mode Exit (16-bit unsigned integer = 1234h)"},
      {3, {0xC000FFFF}, "(Unknown BIST code 12) (16-bit unsigned integer = FFFFh)"},
      // Get_Country_Info (the closing parenthesis without an opening one is the system's text)
      {7, {0x55530000}, "CCDO=55530000h)"},
      // Enter_USB
      {8,
       {(2u << 28) | (1u << 26) | (3u << 21) | (1u << 19) | (3u << 17) | (1u << 16) | (1u << 13)},
       "USB Mode=USB4 (USB4 DRD)(CableSpeed=USB4 Gen3)(CableType=Active Re-timer)(CableCurrent=5A)(PCIe "
       "Support)"
       "(Host Present)"},
      {8, {0}, "USB Mode=USB2.0 (CableSpeed=USB2.0 only)(CableType=Passive)"},
      {8,
       {(3u << 28) | (1u << 25) | (5u << 21) | (3u << 19) | (2u << 17) | (1u << 15) | (1u << 14)},
       "USB Mode=Unknown (USB3 DRD)(CableType=Optically isolated)(CableCurrent=3A)(DP Support)(TBT Support)"},
      {8, {(1u << 28) | (1u << 17), 0}, "Invalid Data Objects Count."},
      // EPR_Mode
      {10, {0x018C0000}, "Enter (EPR Sink Operational PDP=140[W])"},
      {10, {0x02000000}, "Enter Acknowledged"},
      {10, {0x03000000}, "Enter Succeeded"},
      {10, {0x05000000}, "Exit"},
      {10, {0x04010000}, "Enter Failed (Cable not EPR capable)"},
      {10, {0x04050000}, "Enter Failed (EPR Mode Capable bit not set in PDO)"},
      {10, {0x04090000}, "Enter Failed "},
      {10, {0x07000000}, "(Unknown Action)"},
      // Source_Info
      {11,
       {0x80644130 - 0x00000100 + 0x2D - 0x30},
       "Port Type=Guaranteed(Max PDP=100[W])(Present PDP=64[W])(Reported PDP=45[W])"},
      {11, {0x00000000}, "Port Type=Managed(Max PDP=0[W])(Present PDP=0[W])(Reported PDP=0[W])"},
      // Revision
      {12, {0x31100000}, "Revision 3.1, Version 1.0"},
      // No summary: Battery_Status, Alert, unknown data types.
      {5, {0x12345678}, ""},
      {6, {0x12345678}, ""},
      {13, {0x12345678}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qv::GetDescription(Msg(c.type, 2, c.objects)), c.text) << "type " << c.type;
  }
}

// The same capabilities object gets the same text on SOP', SOP'' and both debug ordered sets. It
// gets none on Hard Reset, Cable Reset, a missing or unknown ordered set, or type 0.
TEST(Summary, OnlySopFamilyDataAndExtendedMessages) {
  const CCCPacket sourceCaps = Msg(1, 1, {(100u << 10) | 300u});
  ASSERT_NE(qv::GetDescription(sourceCaps), "");
  for (uint32_t os :
       {qv::kTypeSopPrime, qv::kTypeSopDoublePrime, qv::kTypeSopPrimeDebug, qv::kTypeSopDoublePrimeDebug}) {
    EXPECT_EQ(qv::GetDescription(Msg(1, 1, {(100u << 10) | 300u}, os)), qv::GetDescription(sourceCaps)) << os;
  }
  for (uint32_t os : {uint32_t{qv::kTypeHardReset}, uint32_t{qv::kTypeCableReset},
                      uint32_t{qv::kTypeNoOrderedSet}, uint32_t{qv::kTypeUnknownOrderedSet}, 0u}) {
    EXPECT_EQ(qv::GetDescription(Msg(1, 1, {(100u << 10) | 300u}, os)), "") << os;
  }
  // Control messages (Accept, Soft_Reset) have none.
  EXPECT_EQ(qv::GetDescription(Msg(3, 1, {})), "");
  // With zero objects the header marks a control message, so types 3 and 13 here are read as
  // control types, not as the data types of the same numbers.
  EXPECT_EQ(qv::GetDescription(Msg(13, 2, {})), "");
  // The Description column also needs a preamble and a good CRC.
  CCCPacket bad = Msg(1, 1, {(100u << 10) | 300u});
  // Only the CRC flag differs from the capabilities packet that had a summary above, so the blank
  // column comes from the CRC check.
  bad.crcOk = false;
  EXPECT_EQ(qv::GetColumnText(bad, qv::kColDescription, false), "");
}

// Extended_Control with the given data size and first data byte.
CCCPacket ExtendedControl(int dataSize, uint8_t type) {
  // Starts from a type 16 data message at revision index 2 with one zero object, then sets header
  // bit 15 to make it extended. Bytes 2 and 3 become the extended header carrying the data size,
  // and byte 4 is the first data byte, which names the control type.
  CCCPacket p = Msg(16, 2, {0});
  p.data[1] |= 0x80;
  p.data[2] = static_cast<uint8_t>(dataSize);
  p.data[3] = 0;
  p.data[4] = type;
  return p;
}

TEST(Summary, ExtendedControlAndOtherExtendedTypes) {
  struct Case {
    int dataSize;
    uint8_t type;
    const char* text;
  } cases[] = {
      {2, 1, "EPR_Get_Source_Cap"}, {2, 2, "EPR_Get_Sink_Cap"}, {2, 3, "EPR_KeepAlive"},
      {2, 4, "EPR_KeepAlive_Ack"},  {2, 9, "(Invalid Type)"},   {1, 3, ""},
  };
  // Only data size 2 is decoded: size 1 gives no text, and type 9, outside 1 to 4, gives "(Invalid
  // Type)".
  for (const Case& c : cases) EXPECT_EQ(qv::GetDescription(ExtendedControl(c.dataSize, c.type)), c.text);
  // Vendor_Defined_Extended and the other extended types have no summary.
  CCCPacket vdx = ExtendedControl(2, 3);
  // Swapping the low five bits for 30 keeps the extended bit and the revision and changes only the
  // type.
  vdx.data[0] = static_cast<uint8_t>((vdx.data[0] & ~0x1F) | 30);
  EXPECT_EQ(qv::GetDescription(vdx), "");
  // Revision 2.0: bit 15 does not make it extended; a data message of type 0 has no summary.
  CCCPacket old = ExtendedControl(2, 3);
  // Masking with 0x3F clears bits 6 and 7 of the low byte, which hold the revision, and then sets
  // index 1. The extended bit 15 stays set.
  old.data[0] = static_cast<uint8_t>((old.data[0] & 0x3F) | (1 << 6));
  EXPECT_EQ(qv::GetDescription(old), "");
}

}  // namespace

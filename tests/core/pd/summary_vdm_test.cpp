// Summaries of Vendor Defined Messages: the VDM header, SVIDs, modes, DisplayPort attention and the identity
// objects with the cable and adapter VDOs.
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/pd/pd_summary.h"

namespace {

// The header type is fixed at 15. The header and then the objects follow little-endian, and
// byteCount is 2 plus 4 per object.
CCCPacket Vdm(uint32_t os, int rev, std::initializer_list<uint32_t> objects) {
  CCCPacket p;
  p.type = os;
  p.preambleFound = true;
  p.crcOk = true;
  const uint16_t header = static_cast<uint16_t>(15 | (rev << 6) | (static_cast<int>(objects.size()) << 12));
  p.data[0] = static_cast<uint8_t>(header);
  p.data[1] = static_cast<uint8_t>(header >> 8);
  int n = 2;
  for (uint32_t o : objects) {
    for (int b = 0; b < 4; ++b) p.data[n++] = static_cast<uint8_t>(o >> (8 * b));
  }
  p.byteCount = n;
  return p;
}

// Structured VDM header: SVID, version major/minor (bits 14..11, 2.0 by default), object position, command
// type, command.
constexpr uint32_t Svdm(uint32_t svid, uint32_t command, uint32_t commandType = 1, uint32_t position = 0,
                        uint32_t version = 0b0100) {
  // Bit 15 marks the header as structured; for example Svdm(0xFF01, 5, 1, 1) = 0xFF010000 | 0x8000
  // | 0x2000 | 0x100 | 0x40 | 5 = 0xFF01A145.
  return (svid << 16) | (1u << 15) | (version << 11) | (position << 8) | (commandType << 6) | command;
}

// With bit 15 clear the header reads as unstructured: the upper half is the VID and the low 15
// bits are the vendor data, shown in hex and decimal. Structured command types 0 to 3 read
// Request, ACK, NAK and BUSY. Commands 16 and 17 get DisplayPort names only under 0xFF01, other
// commands from 16 up get the generic text, and 0 and 15 are invalid. Position 7 prints as "(Exit
// all Active Modes)", and version bits 0100, 0101 and 0110 read 2.0, 2.1 and 2.x.
TEST(VdmHeader, CommandsTypesVersions) {
  struct Case {
    uint32_t vdm;
    const char* text;
  } cases[] = {
      {0x12340005, "<Unstructured VDM> VID=1234h VendorData=0005h(5)"},
      {0xFF017FFF & ~0x8000u, "<Unstructured VDM> VID=FF01h VendorData=7FFFh(32767)"},
      {Svdm(0xFF01, 5, 1, 1), " Exit Mode (ACK) (SVID=DisplayPort)(Object Position=1)(Ver.2.0)"},
      {Svdm(0xFF01, 6, 0, 1), " Attention (Request) (SVID=DisplayPort)(Object Position=1)(Ver.2.0)"},
      {Svdm(0xFF00, 1, 0, 0, 0), "Discover Identity (Request) (SVID=StdID)(Object Position=0)(Ver.1.0)"},
      {Svdm(0x8087, 4, 2, 7, 0b0101), "Enter Mode (NAK) (SVID=TBT3)(Exit all Active Modes)(Ver.2.1)"},
      {Svdm(0x1234, 3, 3, 2, 0b0110), "Discover Modes (BUSY) (SVID=1234h)(Object Position=2)(Ver.2.x)"},
      {Svdm(0xFF01, 0, 1, 0, 0b1000),
       "(Invalid Command 0) (ACK) (SVID=DisplayPort)(Object Position=0)(Unknown Ver.)"},
      {Svdm(0xFF01, 15, 1), "(Invalid Command 15) (ACK) (SVID=DisplayPort)(Object Position=0)(Ver.2.0)"},
      {Svdm(0xFF01, 16, 1), "DisplayPort Status Update (ACK) (SVID=DisplayPort)(Object Position=0)(Ver.2.0)"},
      {Svdm(0xFF01, 17, 0), "DisplayPort Configure (Request) (SVID=DisplayPort)(Object Position=0)(Ver.2.0)"},
      {Svdm(0xFF01, 18, 0),
       "SVID Specific Command 18 (Request) (SVID=DisplayPort)(Object Position=0)(Ver.2.0)"},
      {Svdm(0x8087, 16, 0, 0, 0b1100),
       "SVID Specific Command 16 (Request) (SVID=TBT3)(Object Position=0)(Unknown Ver.)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qv::GetDescription(Vdm(qv::kTypeSop, 1, {c.vdm})), c.text) << std::hex << c.vdm;
}

TEST(VdmObjects, SvidsModesAttention) {
  const std::string head = "Discover SVIDs (ACK) (SVID=StdID)(Object Position=0)(Ver.2.0)";
  // An object whose upper half is 0 adds nothing, whatever its lower half.
  EXPECT_EQ(qv::GetDescription(Vdm(qv::kTypeSop, 1, {Svdm(0xFF00, 2), 0xFF018087, 0x00001234, 0x05AC0000})),
            head + "(SVID0=DisplayPort)(SVID1=TBT3)(SVID2=05ACh)");
  // Mode objects print as raw hex words numbered from 1.
  EXPECT_EQ(qv::GetDescription(Vdm(qv::kTypeSop, 1, {Svdm(0xFF01, 3), 0x00000405, 0xC0000000})),
            "Discover Modes (ACK) (SVID=DisplayPort)(Object "
            "Position=0)(Ver.2.0)(Mode1=00000405h)(Mode2=C0000000h)");
  const std::string attention = " Attention (Request) (SVID=DisplayPort)(Object Position=1)(Ver.2.0)";
  // 0x180 sets bits 7 and 8, read as HPD_High and IRQ_HPD. 0x01 has bit 7 clear and reads HPD_Low,
  // with no IRQ.
  EXPECT_EQ(qv::GetDescription(Vdm(qv::kTypeSop, 1, {Svdm(0xFF01, 6, 0, 1), 0x180})),
            attention + "(HPD_High)(IRQ_HPD)");
  EXPECT_EQ(qv::GetDescription(Vdm(qv::kTypeSop, 1, {Svdm(0xFF01, 6, 0, 1), 0x01})), attention + "(HPD_Low)");
  // Attention of another SVID, and commands without object texts, add nothing.
  EXPECT_EQ(qv::GetDescription(Vdm(qv::kTypeSop, 1, {Svdm(0x8087, 6, 0, 1), 0x180})),
            " Attention (Request) (SVID=TBT3)(Object Position=1)(Ver.2.0)");
  EXPECT_EQ(qv::GetDescription(Vdm(qv::kTypeSop, 1, {Svdm(0xFF01, 4, 1, 1), 0x180})),
            "Enter Mode (ACK) (SVID=DisplayPort)(Object Position=1)(Ver.2.0)");
}

// Idh places the product type at bit 27, the DFP type at bit 23 and the VID in the low 16 bits,
// with flags ORed in. The first case reads bits 31, 30 and 26 as USB host, USB device and modal
// support.
constexpr uint32_t Idh(uint32_t productType, uint32_t dfpType, uint32_t vid, uint32_t flags = 0) {
  return flags | (productType << 27) | (dfpType << 23) | vid;
}

// The product type field names UFP types on SOP and cable types on SOP' and SOP''. At revision
// index 1 the DFP field prints nothing, and product types 3 and 6 on SOP print no type, while type
// 5 still reads as an Alternate Mode Adapter. Values with no name print "(invalid type)".
TEST(DiscoverIdentity, ProductTypesByOrderedSetAndRevision) {
  const std::string v2 = "Discover Identity (ACK) (SVID=StdID)(Object Position=0)(Ver.2.0)";
  struct Case {
    uint32_t os;
    int rev;
    uint32_t idh;
    const char* tail;
  } cases[] = {
      {qv::kTypeSop, 2, Idh(2, 2, 0x05AC, (1u << 31) | (1u << 30) | (1u << 26)),
       "(UFP Peripheral)(DFP Host)(USB VID=05ACh)(USB Host)(USB Device)(Modal Supported)"},
      {qv::kTypeSop, 1, Idh(3, 2, 0x1234), "(USB VID=1234h)"},  // PSD and DFP types need revision 3.0
      {qv::kTypeSop, 2, Idh(3, 3, 0x1234), "(UFP PSD)(DFP Power Brick)(USB VID=1234h)"},
      {qv::kTypeSop, 1, Idh(6, 0, 0x1234), "(USB VID=1234h)"},
      {qv::kTypeSop, 2, Idh(6, 4, 0x1234), "(UFP VPD)(DFP Alternate Mode Controller)(USB VID=1234h)"},
      {qv::kTypeSop, 1, Idh(5, 0, 0x1234), "(UFP Alternate Mode Adapter)(USB VID=1234h)"},
      {qv::kTypeSop, 1, Idh(4, 0, 0x1234), "(invalid type)(USB VID=1234h)"},
      {qv::kTypeSop, 2, Idh(7, 7, 0x1234), "(invalid type)(invalid type)(USB VID=1234h)"},
      {qv::kTypeSop, 1, Idh(1, 0, 0), "(UFP Hub)(USB VID=0000h)"},
      {qv::kTypeSop, 1, Idh(0, 0, 0), "(UFP Type Undefined)(USB VID=0000h)"},
      {qv::kTypeSopPrime, 1, Idh(3, 0, 0x20C2), "(Passive Cable)(USB VID=20C2h)"},
      {qv::kTypeSopPrime, 2, Idh(4, 1, 0x20C2), "(Active Cable)(DFP Hub)(USB VID=20C2h)"},
      {qv::kTypeSopDoublePrime, 1, Idh(0, 0, 0x20C2), "(Type Undefined)(USB VID=20C2h)"},
      {qv::kTypeSopPrime, 1, Idh(2, 0, 0x20C2), "(invalid type)(USB VID=20C2h)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qv::GetDescription(Vdm(c.os, c.rev, {Svdm(0xFF00, 1), c.idh})), v2 + c.tail)
        << std::hex << c.idh;
  }
  // The third object shows as XID ABCh. The fourth splits into the USB PID from its upper half and
  // bcdDevice from its lower half.
  EXPECT_EQ(qv::GetDescription(Vdm(qv::kTypeSop, 1, {Svdm(0xFF00, 1), Idh(1, 0, 0x05AC), 0xABC, 0x14600100})),
            v2 + "(UFP Hub)(USB VID=05ACh)(XID=ABCh)(USB PID=1460h)(USB bcdDevice=0100h)");
}

// Identity of a product type with its fifth object.
std::string IdentityVdo(uint32_t os, int rev, uint32_t productType, uint32_t vdo) {
  // The third object is zero and the fourth is 0x00010002, giving bcdDevice 0002h. Cutting the
  // text after that marker leaves only what the fifth object adds.
  const std::string text =
      qv::GetDescription(Vdm(os, rev, {Svdm(0xFF00, 1), Idh(productType, 0, 0x20C2), 0, 0x00010002, vdo}));
  const std::string marker = "(USB bcdDevice=0002h)";
  return text.substr(text.find(marker) + marker.size());
}

TEST(DiscoverIdentity, CableAndAdapterVdos) {
  // Revision 2.0 cable layout (passive and active alike).
  const uint32_t v2 = (1u << 28) | (2u << 24) | (3u << 18) | (1u << 17) | (9u << 13) | (3u << 11) |
                      (1u << 10) | (1u << 8) | (1u << 5) | (1u << 4) | (1u << 3) | 2u;
  const char* v2Text =
      "(HWVer=0001h)(FWVer=0002h)(Type-C Cabtive)(Type-C Plug to Receptacle)(Cable Latency 2000ns(<200m))"
      "(Both ends Active, VCONN required.)(SSTX1/SSTX2/SSRX1/SSRX2=Config/Fixed/Config/Fixed)(VBUS Curr 3A)"
      "(VBUS through cable)(SOP'' controller present)(USB3.1 Gen1 and Gen2)";
  EXPECT_EQ(IdentityVdo(qv::kTypeSopPrime, 1, 3, v2), v2Text);
  EXPECT_EQ(IdentityVdo(qv::kTypeSopPrime, 1, 4, v2), v2Text);
  // Revision index 0 uses this layout too. Plug type 0 reads Type-C to Type-A, while latency 11,
  // VBUS current 3 and speed 7 have no name there and add no text.
  EXPECT_EQ(IdentityVdo(qv::kTypeSopPrime, 0, 3, (0u << 18) | (11u << 13) | (3u << 5) | 7u),
            "(HWVer=0000h)(FWVer=0000h)(Type-C to Type-A)(Both ends Passive, VCONN not required.)"
            "(SSTX1/SSTX2/SSRX1/SSRX2=Fixed/Fixed/Fixed/Fixed)");
  // VBUS current 0 adds nothing, bit 4 clear prints that VBUS does not go through, and speed 0
  // reads USB2.0 only.
  EXPECT_EQ(IdentityVdo(qv::kTypeSopPrime, 1, 3, (3u << 18) | (1u << 13) | (1u << 11)),
            "(HWVer=0000h)(FWVer=0000h)(Type-C Cabtive)(Type-C Plug to Plug)(Cable Latency <10ns(<1m))"
            "(Both ends Passive, VCONN required.)(SSTX1/SSTX2/SSRX1/SSRX2=Fixed/Fixed/Fixed/Fixed)"
            "(VBUS not through cable.)(USB2.0 only)");

  // Revision 3.0 passive cable.
  EXPECT_EQ(IdentityVdo(
                qv::kTypeSopPrime, 2, 3,
                (1u << 28) | (2u << 24) | (2u << 18) | (1u << 17) | (1u << 13) | (3u << 9) | (2u << 5) | 3u),
            "(HWVer=0001h)(FWVer=0002h)(Type-C to Type-C)(EPR)(Cable Latency <10ns(<1m))(VCONN not required.)"
            "(Max Vbus 50V)(Vbus 5A)(USB4 Gen3)");
  // Revision 3.0 passive layout: plug type 1 is invalid and latency 8 reads over 70 ns.
  // Termination 1 needs VCONN, maximum VBUS 0 is 20 V, current 1 is 3 A, and speed 5 adds nothing.
  EXPECT_EQ(IdentityVdo(qv::kTypeSopPrime, 2, 3, (1u << 18) | (8u << 13) | (1u << 11) | (1u << 5) | 5u),
            "(HWVer=0000h)(FWVer=0000h)(Invalid Type-C Type)(Cable Latency > 70ns(>7m))(VCONN required.)"
            "(Max Vbus 20V)(Vbus 3A)");
  // Unlike the 2.0 layout, unknown values here print as invalid: plug type 0, latency 9,
  // termination 2 and VBUS current 0. Maximum VBUS 1 reads 30 V and speed 4 reads USB4 Gen4.
  EXPECT_EQ(IdentityVdo(qv::kTypeSopPrime, 2, 3, (9u << 13) | (2u << 11) | (1u << 9) | 4u),
            "(HWVer=0000h)(FWVer=0000h)(Invalid Type-C Type)(Invalid Cable Latency)(Invalid Cable Term Type)"
            "(Max Vbus 30V)(Invalid Vbus Current)(USB4 Gen4)");

  // Revision 3.0 active cable.
  EXPECT_EQ(
      IdentityVdo(qv::kTypeSopPrime, 2, 4,
                  (3u << 18) | (10u << 13) | (2u << 11) | (2u << 5) | (1u << 4) | (1u << 3) | 2u),
      "(HWVer=0000h)(FWVer=0000h)(Type-C Cabtive)(Cable Latency 3000ns(<300m))"
      "(Active and Passive, VCONN required.)(Vbus Curr 5A)(VBUS through cable)(SOP'' controller present)"
      "(USB3.2 / USB4 Gen2)");
  // Revision 3.0 active layout: latency 12 and termination 1 print as invalid, current 1 reads 3
  // A, and speed 1 reads USB3.2 Gen1.
  EXPECT_EQ(IdentityVdo(qv::kTypeSopPrime, 2, 4, (12u << 13) | (1u << 11) | (1u << 5) | 1u),
            "(HWVer=0000h)(FWVer=0000h)(Invalid Type-C Type)(Invalid Cable Latency)(Invalid Cable Term Type)"
            "(VBUS Curr 3A)(USB3.2 Gen1)");

  // Alternate mode adapter, any revision and ordered set.
  EXPECT_EQ(IdentityVdo(qv::kTypeSop, 1, 5, (3u << 28) | (1u << 24) | (1u << 3) | (1u << 4) | (4u << 5) | 3u),
            "(HWVer=0003h)(FWVer=0001h)(Vbus required)(Vconn required)(Vconn 4W)(USB2.0 billboard onyl)");
  // An adapter object with 7 in bits 5 to 7 and speed 4 adds only its versions, here on SOP' at
  // revision index 2.
  EXPECT_EQ(IdentityVdo(qv::kTypeSopPrime, 2, 5, (7u << 5) | 4u), "(HWVer=0000h)(FWVer=0000h)");
  // Other product types have no VDO text.
  EXPECT_EQ(IdentityVdo(qv::kTypeSop, 2, 2, 0xFFFFFFFF), "");
}

}  // namespace

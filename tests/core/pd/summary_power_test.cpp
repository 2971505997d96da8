// Summaries of capabilities, requests and the extended capabilities blocks.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "core/pd/pd_summary.h"

namespace {

// Hdr packs type, revision, object count and the extended flag into a message header; for example
// Hdr(1, 3, 1) = 1 | 0x40 | 0x3000 = 0x3041.
uint16_t Hdr(int type, int numDo, int rev, bool ext = false) {
  return static_cast<uint16_t>((type & 0x1F) | (rev << 6) | (numDo << 12) | (ext << 15));
}

// The header is passed in whole so the extended bit can be set. Objects follow little-endian, and
// byteCount is 2 plus 4 per object.
CCCPacket Msg(uint16_t header, std::initializer_list<uint32_t> objects) {
  CCCPacket p;
  p.type = qv::kTypeSop;
  p.preambleFound = true;
  p.crcOk = true;
  p.data[0] = static_cast<uint8_t>(header);
  p.data[1] = static_cast<uint8_t>(header >> 8);
  int n = 2;
  for (uint32_t o : objects) {
    for (int b = 0; b < 4; ++b) p.data[n++] = static_cast<uint8_t>(o >> (8 * b));
  }
  p.byteCount = n;
  return p;
}

// PDOs used below.
constexpr uint32_t kFixed5V3A = (100u << 10) | 300u;
// On top of 5 V / 3 A (100 x 50 mV, 300 x 10 mA) this sets bits 23 to 29 and a 3 in bits 20 and
// 21. Source texts read bits 20 and 21 as the peak current. Sink texts read bits 23 and 24 as the
// fast role swap current.
constexpr uint32_t kFixedAllFlags = kFixed5V3A | (0x7Fu << 23) | (3u << 20);
// Battery: 400 x 50 mV = 20000 mV maximum, 100 x 50 mV = 5000 mV minimum, and 240 x 250 mW = 60000
// mW.
constexpr uint32_t kBattery = (1u << 30) | (400u << 20) | (100u << 10) | 240u;
constexpr uint32_t kVariable = (2u << 30) | (400u << 20) | (100u << 10) | 300u;
// PPS: 210 x 100 mV = 21000 mV, 33 x 100 mV = 3300 mV and 60 x 50 mA = 3000 mA. Bit 27 shows as
// PPSPowerLimited only in a source.
constexpr uint32_t kPps = (3u << 30) | (1u << 27) | (210u << 17) | (33u << 8) | 60u;
// EPR AVS: 480 and 150 x 100 mV give 48000 and 15000 mV, with 140 W of power. The 2 in bits 26 and
// 27 shows as peak current only in a source.
constexpr uint32_t kEprAvs = (3u << 30) | (1u << 28) | (2u << 26) | (480u << 17) | (150u << 8) | 140u;
// SPR AVS: 300 x 10 mA = 3000 mA for 9 to 15 V, and 225 x 10 mA = 2250 mA for 15 to 20 V.
constexpr uint32_t kSprAvs = (3u << 30) | (2u << 28) | (1u << 26) | (300u << 10) | 225u;
constexpr uint32_t kUnknownApdo = (3u << 30) | (3u << 28);

// Bits at the same position mean different flags in source and sink objects, so the same fixed
// object reads differently under types 1 and 4.
TEST(PowerObjects, SourceAndSinkCapabilities) {
  struct Case {
    int type;  // 1 Source_Capabilities, 4 Sink_Capabilities
    uint32_t pdo;
    const char* text;
  } cases[] = {
      {1, kFixed5V3A | (1u << 25), "[1]<Fixed> 5000[mV]/3000[mA] (Data-Role Data)(Peak Current=0) "},
      {1, kFixedAllFlags,
       "[1]<Fixed> 5000[mV]/3000[mA] (Dual-Role Power)(USB Suspend)(Unconstrained)(USB Communications)"
       "(Data-Role Data)(Unchunked)(EPR)(Peak Current=3) "},
      {4, kFixedAllFlags,
       "[1]<Fixed> 5000[mV]/3000[mA] (Dual-Role Power)(Unconstrained)(Higher Capability)(USB Communications)"
       "(Data-Role Data)(FRSwap 3.0A@5V) "},
      {4, kFixed5V3A | (1u << 23), "[1]<Fixed> 5000[mV]/3000[mA] (FRSwap Default USB) "},
      {4, kFixed5V3A | (1u << 24), "[1]<Fixed> 5000[mV]/3000[mA] (FRSwap 1.5A@5V) "},
      {1, kBattery, "[1]<Battery> 5000-20000[mV] (MaxPower=60000[mW]) "},
      {4, kBattery, "[1]<Battery> 5000-20000[mV] (MaxPower=60000[mW]) "},
      {1, kVariable, "[1]<None-Battery> 5000-20000[mV]/3000[mA]  "},  // its own blank, then the PDO's
      {1, kPps, "[1]<APDO:SPR PPS>3300-21000[mV]/3000[mA](PPSPowerLimited) "},
      {4, kPps, "[1]<APDO:SPR PPS>3300-21000[mV]/3000[mA] "},
      {1, kEprAvs, "[1]<APDO:EPR AVS>15000-48000[mV](PDP=140[W])(Peak Current=2) "},
      {4, kEprAvs, "[1]<APDO:EPR AVS>15000-48000[mV](PDP=140[W]) "},
      {1, kSprAvs, "[1]<APDO:SPR AVS>(9-15[V]:3000[mA])(15-20[V]:2250[mA])(Peak Current=1) "},
      {4, kSprAvs, "[1]<APDO:SPR AVS>(9-15[V]:3000[mA])(15-20[V]:2250[mA]) "},
      {1, kUnknownApdo, "[1]<APDO:Unknown> "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qv::GetDescription(Msg(Hdr(c.type, 1, 2), {c.pdo})), c.text)
        << c.type << " " << std::hex << c.pdo;
  }
  // Objects are numbered from 1 and each text ends in a blank, so the texts join with no
  // separator.
  EXPECT_EQ(qv::GetDescription(Msg(Hdr(1, 3, 1), {kFixed5V3A, kVariable, kPps})),
            "[1]<Fixed> 5000[mV]/3000[mA] (Peak Current=0) [2]<None-Battery> 5000-20000[mV]/3000[mA]  "
            "[3]<APDO:SPR PPS>3300-21000[mV]/3000[mA](PPSPowerLimited) ");
}

// An extended message whose first chunk carries the reassembled block `words`.
CCCPacket WithBlock(int type, const std::vector<uint8_t>& block,
                    std::shared_ptr<std::vector<uint8_t>>& keep) {
  // The header announces seven objects but none are written; byteCount 30 = 2 + 7 x 4. The block
  // is copied into a shared vector held by both keep and the packet. chunkBuffer points at its
  // bytes, chunkTotal is its length, and offset 0 marks the first chunk.
  CCCPacket p = Msg(Hdr(type, 7, 2, true), {});
  p.byteCount = 30;
  keep = std::make_shared<std::vector<uint8_t>>(block);
  p.chunkShared = keep;
  p.chunkBuffer = keep->data();
  p.chunkTotal = static_cast<uint32_t>(block.size());
  p.chunkOffset = 0;
  return p;
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> b;
  for (uint32_t w : words) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
  }
  return b;
}

TEST(PowerObjects, EprCapabilitiesFromTheBlock) {
  std::shared_ptr<std::vector<uint8_t>> keep;
  // 180 x 50 mV = 9000 mV and 300 x 10 mA = 3000 mA, shown in the block's shorter form as
  // 9.00V/3.00A. In a source, bit 29 reads DRP and bit 23 reads EPR.
  const uint32_t fixed9V = (180u << 10) | 300u | (1u << 29) | (1u << 23);
  // A zero word is skipped but keeps its position; a trailing partial word is not a PDO.
  std::vector<uint8_t> block = Words({fixed9V, 0, kEprAvs, kBattery});
  // Seventeen bytes hold four whole words, so no [5] appears; the zero word at [2] is left out of
  // the text.
  block.push_back(0x55);
  CCCPacket source = WithBlock(17, block, keep);
  EXPECT_EQ(qv::GetDescription(source),
            "[1]<Fix>9.00V/3.00A(DRP)(EPR) [3]<APDO:EPR AVS>15000-48000[mV](PDP=140[W])(Peak Current=2) "
            "[4]<Battery>5000-20000[mV](MaxPower=60000[mW]) ");
  CCCPacket sink = WithBlock(18, Words({fixed9V | (1u << 28) | (3u << 23), kVariable, kEprAvs}), keep);
  EXPECT_EQ(qv::GetDescription(sink),
            "[1]<Fix>9.00V/3.00A(DRP)(HiCap)(FRSwap 3.0A@5V) [2]<None-Battery>5000-20000[mV]/3000[mA] "
            "[3]<APDO:EPR AVS>15000-48000[mV](PDP=140[W]) ");
  // Only the message with the first chunk shows the block; none without one.
  sink.chunkOffset = 26;
  EXPECT_EQ(qv::GetDescription(sink), "");
  sink.chunkOffset = 0;
  sink.chunkBuffer = nullptr;
  EXPECT_EQ(qv::GetDescription(sink), "");
}

TEST(PowerObjects, BlockNeverReadPastItsBuffer) {
  // An unchunked message announcing 511 bytes keeps its data inside the packet: read no further than that.
  CCCPacket p = Msg(Hdr(17, 7, 2, true), {});
  // Bytes 2 and 3 announce 0x01FF = 511 data bytes, more than the packet holds. The summary must
  // stop at the end of the data array filled below, whatever chunkTotal says.
  p.data[2] = 0xFF;
  p.data[3] = 0x01;
  p.byteCount = 30;
  for (int i = 4; i < qv::kPacketDataSize; ++i) p.data[i] = 0x11;
  p.chunkBuffer = p.data.data() + 4;
  p.chunkTotal = 511;
  const std::string text = qv::GetDescription(p);
  EXPECT_NE(text.find("[66]"), std::string::npos);  // 264 bytes: 66 words
  EXPECT_EQ(text.find("[67]"), std::string::npos);
}

TEST(PowerObjects, CapabilitiesExtendedBlocks) {
  std::shared_ptr<std::vector<uint8_t>> keep;
  std::vector<uint8_t> block(25, 0);
  // In extended type 1, byte 23 gives the SPR rating from its low seven bits (0x80 | 65 reads 65
  // W) and byte 24 gives the EPR rating. Each rating needs its byte, so 24 bytes drop the EPR
  // rating and 23 bytes drop both.
  block[23] = 0x80 | 65;
  block[24] = 140;
  EXPECT_EQ(qv::GetDescription(WithBlock(1, block, keep)),
            "(SPR Source Rating=65[W])(EPR Source Rating=140[W])");
  block.resize(24);
  EXPECT_EQ(qv::GetDescription(WithBlock(1, block, keep)), "(SPR Source Rating=65[W])");
  block.resize(23);
  EXPECT_EQ(qv::GetDescription(WithBlock(1, block, keep)), "");

  std::vector<uint8_t> sink(24, 0);
  // In extended type 15, bytes 18 to 20 give the sink minimum, operating and maximum PDP from
  // their low seven bits: 0x85, 0x0A and 0xBC read 5, 10 and 60 W. Bytes 21 to 23 are the EPR
  // values. With 21 bytes only the first group is shown; with 20, neither.
  sink[18] = 0x85;
  sink[19] = 0x0A;
  sink[20] = 0xBC;
  sink[21] = 140;
  sink[22] = 150;
  sink[23] = 240;
  EXPECT_EQ(qv::GetDescription(WithBlock(15, sink, keep)),
            "(Sink Min/Ope/Max PDP=5/10/60[W])(EPR Sink Min/Ope/Max PDP=140/150/240[W])");
  sink.resize(21);
  EXPECT_EQ(qv::GetDescription(WithBlock(15, sink, keep)), "(Sink Min/Ope/Max PDP=5/10/60[W])");
  sink.resize(20);
  EXPECT_EQ(qv::GetDescription(WithBlock(15, sink, keep)), "");
}

TEST(Request, ReferencedPdoKinds) {
  // Positions 1 to 6 point at fixed, PPS, battery, variable, EPR AVS and SPR AVS, and the
  // referenced kind sets the layout. Fixed and variable use 10 mA steps (200 gives 2000 mA) and
  // battery 250 mW steps (40 gives 10000 mW). PPS uses 20 mV steps from bit 9 (450 gives 9000 mV)
  // and 50 mA steps, and AVS uses 25 mV and 50 mA steps (1120 gives 28000 mV). Bit 27 turns the
  // second field from maximum into minimum.
  const CCCPacket caps = Msg(Hdr(1, 6, 2), {kFixed5V3A, kPps, kBattery, kVariable, kEprAvs, kSprAvs});
  struct Case {
    uint32_t rdo;
    const char* text;
  } cases[] = {
      {(1u << 28) | (200u << 10) | 300u | (1u << 25) | (1u << 24),
       "Position=1<Fixed> (Operating Current=2000[mA])(Max Operating Current=3000[mA])"
       "(USB Commincations Capable)(No USB Suspend)"},
      {(1u << 28) | (1u << 27) | (200u << 10) | 100u,
       "Position=1<Fixed> (Operating Current=2000[mA])(Min Operating Current=1000[mA])(GiveBack)"},
      {(2u << 28) | (450u << 9) | 40u | (1u << 26),
       "Position=2<APDO:SPR PPS> (Operating Current=2000[mA])(Output Voltage=9000[mV])(Capability Mismatch)"},
      {(3u << 28) | (40u << 10) | 60u,
       "Position=3<Battery> (Operating Power=10000[mW])(Max Operating Power=15000[mW])"},
      {(3u << 28) | (1u << 27) | (40u << 10) | 60u,
       "Position=3<Battery> (Operating Power=10000[mW])(Min Operating Power=15000[mW])(GiveBack)"},
      {(4u << 28) | (100u << 10) | 150u,
       "Position=4<Variable> (Operating Current=1000[mA])(Max Operating Current=1500[mA])"},
      {(5u << 28) | (1120u << 9) | 100u | (1u << 23) | (1u << 22),
       "Position=5<APDO:EPR AVS> (Operating Current=5000[mA])(Output Voltage=28000[mV])(Unchunked)(EPR)"},
      {(6u << 28) | (480u << 9) | 20u,
       "Position=6<APDO:SPR AVS> (Operating Current=1000[mA])(Output Voltage=12000[mV])"},
      // No usable referenced PDO: the position only, no flags.
      {(0u << 28) | (1u << 25), "Position=0"},
      {(7u << 28) | (1u << 25), "Position=7"},
  };
  for (const Case& c : cases) {
    CCCPacket req = Msg(Hdr(2, 1, 2), {c.rdo});
    // caps lives through the whole loop, so the pointer stays valid while GetDescription runs.
    req.sourceCapsRef = &caps;
    EXPECT_EQ(qv::GetDescription(req), c.text) << std::hex << c.rdo;
  }
  // Without sourceCapsRef assigned, even a valid position yields only its number. Two objects give
  // the count error.
  CCCPacket orphan = Msg(Hdr(2, 1, 2), {(1u << 28) | (200u << 10) | 300u});
  EXPECT_EQ(qv::GetDescription(orphan), "Position=1");
  EXPECT_EQ(qv::GetDescription(Msg(Hdr(2, 2, 2), {1u << 28, 0})), "Invalid Data Objects Count.");
}

TEST(Request, EprRequestCarriesItsPdo) {
  // An EPR request (type 9) carries a copy of its PDO as its second object, so it needs no
  // capabilities reference. One or three objects are count errors, and an unknown APDO shows only
  // its kind.
  const uint32_t rdo = (1u << 28) | (1120u << 9) | 100u;
  EXPECT_EQ(qv::GetDescription(Msg(Hdr(9, 2, 2), {rdo, kEprAvs})),
            "Position=1<APDO:EPR AVS> (Operating Current=5000[mA])(Output Voltage=28000[mV])");
  EXPECT_EQ(qv::GetDescription(Msg(Hdr(9, 2, 2), {rdo, kUnknownApdo | 1u})), "Position=1<APDO:Unknown> ");
  EXPECT_EQ(qv::GetDescription(Msg(Hdr(9, 1, 2), {rdo})), "Invalid Data Objects Count.");
  EXPECT_EQ(qv::GetDescription(Msg(Hdr(9, 3, 2), {rdo, kEprAvs, 0})), "Invalid Data Objects Count.");
}

}  // namespace

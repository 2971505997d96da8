// The negotiations of a capture: a synthesized one whose answer is known, and the shared real captures.
#include "core/tools/negotiation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/capture/frame_format.h"
#include "core/capture/pl_doc.h"
#include "core/sim/pd_message.h"
#include "core/sim/signal_generator.h"
#include "core/util/little_endian.h"

namespace {

namespace fs = std::filesystem;
namespace sim = qv::sim;

// Builds the header of a message from the source (true) or the sink: both role bits follow the
// sender, and the message id is given.
sim::HeaderBits From(bool source, int id) {
  sim::HeaderBits h;
  h.powerRole = source;
  h.dataRole = source;
  h.messageId = id;
  return h;
}

// Offer 5 V and 9 V fixed and a PPS; 9 V is rejected, the PPS at 9 V is accepted and VBUS follows; a Hard
// Reset; the offer again and 5 V accepted.
std::string WriteNegotiation(const std::string& path) {
  sim::GeneratorConfig cfg;
  sim::CSignalGenerator gen(cfg);
  // VBUS sits at 5000 from the start; the last negotiation reads it back as 5 V.
  gen.QueueVbus(0, 5000, 0);
  // Object positions 1, 2 and 3 are 5 V fixed, 9 V fixed and a 3.3 to 11 V PPS; the test expects
  // the third object's maximum to be 11.0.
  const std::vector<uint32_t> caps = {sim::FixedSupplyPdo(5000, 3000), sim::FixedSupplyPdo(9000, 3000),
                                      sim::PpsApdo(3300, 11000, 3000)};
  const auto sop = sim::OrderedSet::kSop;
  auto send = [&](int64_t t, const sim::PdMessage& m) { gen.QueueMessage(t, 0, m); };
  send(20000, sim::DataMessage(sop, qv::kDataSourceCapabilities, From(true, 0), caps));
  // The sink's GoodCRC, with its own message id 0.
  send(22000, sim::ControlMessage(sop, qv::kCtrlGoodCrc, From(false, 0)));
  // Asks for position 2 (9 V) at 2000 operating and 3000 maximum, which the test reads back as 2.0
  // A and 3.0 A.
  send(25000, sim::DataMessage(sop, qv::kDataRequest, From(false, 0), {sim::FixedRequestRdo(2, 2000, 3000)}));
  // Each sender's message id goes up by one per message: the source's Reject is id 1.
  send(28000, sim::ControlMessage(sop, qv::kCtrlReject, From(true, 1)));
  // Builds the PPS request by hand: position 3 in the top bits, output voltage in 20 mV steps from
  // bit 9 (9000/20 = 450), operating current in 50 mA steps (2000/50 = 40); the test expects these
  // back as 9.0 V and 2.0 A.
  const uint32_t ppsRdo = (3u << 28) | ((9000u / 20) << 9) | (2000u / 50);
  send(35000, sim::DataMessage(sop, qv::kDataRequest, From(false, 1), {ppsRdo}));
  send(37000, sim::ControlMessage(sop, qv::kCtrlAccept, From(true, 2)));
  // VBUS moves to 9000 after the Accept and before PS_RDY, so the reading taken after PS_RDY is 9
  // V, within the accepted offer.
  gen.QueueVbus(40000, 9000, 0, 10000);
  send(60000, sim::ControlMessage(sop, qv::kCtrlPsRdy, From(true, 3)));
  // The Hard Reset follows the accepted PPS contract and is counted among that negotiation's
  // resets; after it, both sides' message ids start again at 0.
  send(150000, sim::HardReset());
  gen.QueueVbus(160000, 5000, 0, 10000);
  send(400000, sim::DataMessage(sop, qv::kDataSourceCapabilities, From(true, 0), caps));
  send(405000,
       sim::DataMessage(sop, qv::kDataRequest, From(false, 0), {sim::FixedRequestRdo(1, 1500, 3000)}));
  send(408000, sim::ControlMessage(sop, qv::kCtrlAccept, From(true, 1)));
  send(430000, sim::ControlMessage(sop, qv::kCtrlPsRdy, From(true, 2)));
  // The 64-byte header block begins with the block tag word; the generated frames are appended
  // after it.
  std::vector<uint8_t> bytes(64, 0);
  qv::WriteU16(bytes.data(), qv::kTagBlockWord);
  // Generation runs past the last PS_RDY, so VBUS can be read after it.
  gen.GenerateUntil(520000, bytes);
  gen.Finish(bytes);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(Negotiation, ASynthesizedNegotiationGivesItsKnownAnswer) {
  // The process id in the name keeps test runs that happen at the same time from writing the same
  // file.
  const std::string path =
      (fs::temp_directory_path() / ("qv_negotiation_" + std::to_string(::getpid()) + ".plc")).string();
  CPLDoc doc;
  ASSERT_TRUE(doc.OpenDocument(WriteNegotiation(path))) << doc.lastError;
  // The file is deleted once it is open; from here on the test reads only doc.store.
  fs::remove(path);
  const std::vector<qv::Negotiation> all = qv::FindNegotiations(doc.store);
  // One negotiation for each Request: the rejected 9 V, the accepted PPS, and the 5 V after the
  // reset.
  ASSERT_EQ(all.size(), 3u);

  const qv::Negotiation& rejected = all[0];
  ASSERT_TRUE(rejected.capsIndex);
  ASSERT_EQ(rejected.offered.size(), 3u);
  EXPECT_EQ(rejected.offered[2].offer.kind, qv::PdoKind::kSprPps);
  EXPECT_DOUBLE_EQ(rejected.offered[2].offer.maxVoltage, 11.0);
  EXPECT_EQ(rejected.request.position, 2);
  EXPECT_DOUBLE_EQ(rejected.request.operatingCurrent, 2.0);
  EXPECT_DOUBLE_EQ(rejected.request.maxCurrent, 3.0);
  ASSERT_TRUE(rejected.requested);
  EXPECT_DOUBLE_EQ(rejected.requested->offer.maxVoltage, 9.0);
  EXPECT_EQ(rejected.answer, "Reject");
  EXPECT_FALSE(rejected.psRdyIndex);
  EXPECT_TRUE(rejected.resets.empty());

  const qv::Negotiation& pps = all[1];
  // No new capabilities come between the Reject and the second Request, so both negotiations refer
  // to the same capabilities message.
  EXPECT_EQ(pps.capsIndex, rejected.capsIndex);  // asked again under the same offer
  EXPECT_EQ(pps.request.kind, qv::PdoKind::kSprPps);
  EXPECT_EQ(pps.request.position, 3);
  EXPECT_NEAR(pps.request.outputVoltage, 9.0, 1e-9);
  EXPECT_NEAR(pps.request.operatingCurrent, 2.0, 1e-9);
  EXPECT_EQ(pps.answer, "Accept");
  ASSERT_TRUE(pps.psRdyIndex);
  ASSERT_TRUE(pps.vbusAfter);
  EXPECT_NEAR(*pps.vbusAfter, 9.0, 0.05);
  EXPECT_EQ(pps.vbusWithinOffer, true);
  ASSERT_EQ(pps.resets.size(), 1u);
  EXPECT_EQ(pps.resets[0].kind, "Hard Reset");

  const qv::Negotiation& again = all[2];
  // The capabilities sent again after the reset are a different message, so the index differs.
  EXPECT_NE(again.capsIndex, rejected.capsIndex);
  EXPECT_EQ(again.request.position, 1);
  EXPECT_DOUBLE_EQ(again.request.operatingCurrent, 1.5);
  EXPECT_EQ(again.answer, "Accept");
  ASSERT_TRUE(again.vbusAfter);
  EXPECT_NEAR(*again.vbusAfter, 5.0, 0.05);
  EXPECT_EQ(again.vbusWithinOffer, true);
}

// The real captures: every request a capture holds is in some negotiation, and each refers to an offered
// object of its offer.
TEST(Negotiation, TheSharedCapturesGiveTheirContracts) {
  // Each case gives the number of negotiations and, for the last one, its answer and the maximum
  // voltage of the object it asked for.
  const fs::path folder = fs::path(QV_SHARED_DIR) / "captures";
  struct Case {
    const char* file;
    size_t negotiations;
    const char* answer;  // of the last one
    double voltage;      // requested object of the last one
  };
  const Case cases[] = {
      {"apple_power_brick.plc", 1, "Accept", 14.8},
      {"hdmi_dongle.plc", 1, "Accept", 5.0},
      {"thinkpad_yoga_370-aukey_45w.plc", 1, "Accept", 20.0},
      {"zy12pds_sink_module-65w_noname_supply.plc", 0, "", 0},
  };
  // Only the first file is checked; when it is missing the whole test is skipped rather than
  // failed.
  if (!fs::exists(folder / cases[0].file)) GTEST_SKIP() << "the shared captures are not beside this checkout";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CPLDoc doc;
    ASSERT_TRUE(doc.OpenDocument((folder / c.file).string())) << doc.lastError;
    const auto all = qv::FindNegotiations(doc.store);
    EXPECT_EQ(all.size(), c.negotiations);
    // The empty() check keeps back() from running on an empty list when the count check above has
    // already failed.
    if (all.empty() || c.negotiations == 0) continue;
    const qv::Negotiation& last = all.back();
    EXPECT_EQ(last.answer, c.answer);
    ASSERT_TRUE(last.requested);
    EXPECT_NEAR(last.requested->offer.maxVoltage, c.voltage, 1e-9);
  }
}

}  // namespace

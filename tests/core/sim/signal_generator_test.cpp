/*
 * Drives CSignalGenerator directly. Messages and VBUS/CC levels are queued with times,
 * GenerateUntil renders capture bytes up to a given time, and the Sent list records where each
 * message's edges landed, in ticks. Traffic builds a fixed load of 40 Source_Capabilities on
 * alternating lines, each followed 10 us later by a GoodCRC on SOP'. The tests check that the
 * output does not depend on how GenerateUntil is stepped, that decoded edges agree with the Sent
 * list, that start ticks are moved off positions that would read as an idle repeat, that samples
 * follow the queued levels, and that the 32-bit device clock wraps.
 */
#include "core/sim/signal_generator.h"

#include <gtest/gtest.h>

#include "frame_test_reader.h"

using namespace qv::sim;

namespace {
// The header sets revision 3.0, both role flags and the given message id. The list holds two
// fixed-supply PDOs, and only the first carries the unconstrained-power flag.
PdMessage SourceCaps(int id) {
  HeaderBits h{kRev30, true, true, id};
  return DataMessage(OrderedSet::kSop, kDataSourceCapabilities, h,
                     {FixedSupplyPdo(5000, 3000, kPdoUnconstrainedPower), FixedSupplyPdo(9000, 3000)});
}

// Messages start at 60000 us, 3000 us apart; ids cycle 0-7 and lines alternate between 0 and 1.
// The result is 80 sent messages in total.
std::vector<uint8_t> Traffic(uint64_t seed, const std::vector<int64_t>& steps,
                             std::vector<SentMessage>* sent = nullptr) {
  GeneratorConfig cfg;
  cfg.seed = seed;
  cfg.jitterUs = 0.05;
  cfg.noiseMv = 5;
  cfg.recordSent = true;
  CSignalGenerator g(cfg);
  g.QueueVbus(0, 5000, 100);
  for (int k = 0; k < 40; ++k) {
    g.QueueMessage(60000 + k * 3000, k % 2, SourceCaps(k & 7));
    g.QueueMessage(60000 + k * 3000 + 10, k % 2, ControlMessage(OrderedSet::kSopPrime, kCtrlGoodCrc, {}));
  }
  std::vector<uint8_t> out;
  for (int64_t t : steps) g.GenerateUntil(t, out);
  if (sent) *sent = g.Sent();
  return out;
}
}  // namespace

// Steps of 7919 put the chunk boundaries at irregular points, and the final 300000 makes the end
// the same as the single-call run. The output must also be a whole number of 64-byte units.
TEST(SignalGenerator, DeterministicWhateverTheStepping) {
  std::vector<int64_t> fine;
  for (int64_t t = 50; t < 300000; t += 7919) fine.push_back(t);
  fine.push_back(300000);
  std::vector<uint8_t> once = Traffic(11, {300000});
  EXPECT_EQ(once, Traffic(11, fine));
  EXPECT_NE(once, Traffic(12, {300000}));
  EXPECT_EQ(once.size() % 64, 0u);
}

TEST(SignalGenerator, MessagesLandWhereTheSentListSays) {
  std::vector<SentMessage> sent;
  std::vector<uint8_t> data = Traffic(5, {400000}, &sent);
  ASSERT_EQ(sent.size(), 80u);
  simtest::LineEdges got[2];
  simtest::ReadEdges(data, 20, got);
  std::vector<int64_t> want[2];
  for (size_t i = 0; i < sent.size(); ++i) {
    const SentMessage& s = sent[i];
    // The reply queued 10 us after its message waits for the line: after its end plus the minimum gap.
    if (i % 2 == 1) {
      // With divider 20 one tick is 20/48 us, so the 25 us minimum gap is 25 * 48 / 20 = 60 ticks.
      EXPECT_GE(s.firstEdgeTick - sent[i - 1].lastEdgeTick, 25 * 48 / 20);
    }
    // timeUs is the first-edge tick converted back to microseconds relative to the first message,
    // with integer division; for example, 7200 ticks after the first message is 3000 us later.
    EXPECT_EQ(s.timeUs, (s.firstEdgeTick - sent[0].firstEdgeTick) * 20 / 48 + sent[0].timeUs);
    EXPECT_EQ(s.crc, Crc32(s.message.bytes.data(), s.message.bytes.size()));
    want[s.line].push_back(s.firstEdgeTick);
  }
  // Every message's first edge is where the list says, and the line carries exactly its edges.
  size_t total[2] = {0, 0};
  // Comparing per-line edge totals with what ReadEdges decoded shows that the line carries no
  // edges beyond those of the sent messages.
  for (const SentMessage& s : sent) total[s.line] += static_cast<size_t>(s.edgeCount);
  for (int l = 0; l < 2; ++l) {
    EXPECT_EQ(got[l].ticks.size(), total[l]);
    for (int64_t first : want[l])
      EXPECT_TRUE(std::binary_search(got[l].ticks.begin(), got[l].ticks.end(), first)) << first;
  }
  EXPECT_EQ(sent[0].timeUs, 60000);
}

TEST(SignalGenerator, StartThatLooksLikeAWrapMovesByATick) {
  GeneratorConfig cfg;
  cfg.tickDivider = 48;  // one tick per microsecond
  cfg.recordSent = true;
  CSignalGenerator g(cfg);
  PdMessage m = ControlMessage(OrderedSet::kSop, kCtrlAccept, {});
  // The idle line repeats the low byte of its start tick: a first edge a multiple of 256 ticks later would
  // read as one more repeat.
  EXPECT_EQ(g.QueueMessage(256 * 40, 0, m), 256 * 40 + 1);
  EXPECT_EQ(g.QueueMessage(256 * 41 + 7, 1, m), 256 * 41 + 7);
  // Same after a message: the next first edge may not be a multiple of 256 after its last edge.
  int64_t last = g.Sent()[0].lastEdgeTick - g.Sent()[0].firstEdgeTick + 256 * 40 + 1;
  // last places Sent()[0]'s span at its real start, so last + 512 is a multiple of 256 after its
  // last edge and must move to last + 513.
  EXPECT_EQ(g.QueueMessage(last + 512, 0, m), last + 513);
  for (const SentMessage& s : g.Sent()) EXPECT_NE(s.lastEdgeTick & 255, 0);
  std::vector<uint8_t> out;
  g.GenerateUntil(40000, out);
  simtest::LineEdges got[2];
  simtest::ReadEdges(out, 48, got);
  ASSERT_FALSE(got[0].ticks.empty());
  EXPECT_EQ(got[0].ticks.front(), g.Sent()[0].firstEdgeTick);
  EXPECT_EQ(got[0].ticks.size(), static_cast<size_t>(g.Sent()[0].edgeCount + g.Sent()[2].edgeCount));
}

// The second VBUS entry ramps voltage and current linearly over 40000 us. At 120000, half way,
// 5000→9000 mV reads 7000 and the current reads as 1000. The default sample interval is 10000 us;
// after the probe gets Rd and the interval is set to 1000, samples at 201000 and 258000 exist.
TEST(SignalGenerator, SamplesFollowLevelsTerminationsAndInterval) {
  CSignalGenerator g;
  g.QueueVbus(0, 5000, 0);
  g.QueueVbus(100000, 9000, 2000, 40000);
  g.QueueCc(0, 0, {CcTermination::kRp3A0, CcTermination::kRd, 0, 0});
  g.QueueCc(0, 1, {CcTermination::kRp1A5, CcTermination::kNone, 0, 0});
  std::vector<uint8_t> out;
  g.GenerateUntil(200000, out);
  g.SetProbeTermination(1, CcTermination::kRd);
  g.SetSampleIntervalUs(1000);
  g.GenerateUntil(260000, out);
  g.Finish(out);
  std::vector<simtest::Sample> s = simtest::Samples(out);
  uint32_t origin = g.OriginDeviceUs();
  // Looks up the sample at exactly origin + t and records a test failure when none exists.
  auto at = [&](uint32_t t) {
    for (const auto& x : s)
      if (x.time == origin + t) return x;
    ADD_FAILURE() << "no sample at " << t;
    return simtest::Sample{};
  };
  EXPECT_EQ(at(90000).vbusMv, 5000);
  EXPECT_EQ(at(120000).vbusMv, 7000);  // half way up the ramp
  EXPECT_EQ(at(120000).vbusRaw, RawCurrent(1000));
  EXPECT_EQ(at(150000).vbusMv, 9000);
  EXPECT_EQ(at(150000).cc1Mv, 1689);  // Rp 3.0 A against Rd
  EXPECT_EQ(at(150000).cc2Mv, 5000);  // Rp alone: pulled up
  EXPECT_EQ(at(201000).cc2Mv, 941);   // the probe's Rd against Rp 1.5 A
  EXPECT_EQ(at(259000).time - at(258000).time, 1000u);
  // CcLineMillivolts is also called directly; a default-initialised termination with only the
  // probe's Rd reads 0 mV.
  EXPECT_EQ(CcLineMillivolts({CcTermination::kRpDefault, CcTermination::kRd, 0, 0}, CcTermination::kNone),
            417);
  EXPECT_EQ(CcLineMillivolts({CcTermination::kRp3A0, CcTermination::kRa, 0, 0}, CcTermination::kNone), 455);
  EXPECT_EQ(CcLineMillivolts({CcTermination::kNone, CcTermination::kRa, 5000, 5}, CcTermination::kNone),
            5000);
  EXPECT_EQ(CcLineMillivolts({}, CcTermination::kRd), 0);
}

TEST(SignalGenerator, DeviceClockWraps) {
  GeneratorConfig cfg;
  // The device clock starts 30000 us before its 32-bit limit, so it wraps early in a 100000 us
  // run.
  cfg.startDeviceUs = 0xFFFFFFFFu - 30000;
  CSignalGenerator g(cfg);
  std::vector<uint8_t> out;
  g.GenerateUntil(100000, out);
  std::vector<simtest::Sample> s = simtest::Samples(out);
  ASSERT_GE(s.size(), 10u);
  for (size_t k = 0; k < s.size(); ++k)
    EXPECT_EQ(s[k].time, g.OriginDeviceUs() + static_cast<uint32_t>(k * 10000));
  EXPECT_LT(s.back().time, s.front().time);  // wrapped
  uint32_t last[2] = {0, 0};
  bool wrapped = false;
  for (const auto& f : simtest::Frames(out)) {
    if (f.sample) continue;
    // A value of 0 in last marks that the line has had no frame yet; steps are taken as unsigned
    // differences so they stay small across the wrap.
    if (last[f.line] != 0) {
      uint32_t step = f.timestamp - last[f.line];  // modulo 2^32
      EXPECT_LT(step, 7000u);
      wrapped |= f.timestamp < last[f.line];
    }
    last[f.line] = f.timestamp;
  }
  EXPECT_TRUE(wrapped);
}

/*
 * Runs each named scenario through a CSimSession and checks two things: the capture bytes it
 * produces and the list of messages its generator records as sent. Simulate advances the session
 * in 100 ms steps and keeps only the messages that started before the end time, together with the
 * device-clock origin. The header helpers decode the type, object count, extended and power-role
 * bits, so Tag can turn a message into a short string such as "D1" or "2:C1". Samples decoded from
 * the bytes are matched to message times by SampleAt, which subtracts the origin from each
 * sample's device time. The tests cover determinism per seed, the order of a negotiation and the
 * VBUS and CC levels it leaves, power swaps, EPR entry, traffic rates, recording to a file and
 * repeated plug cycles.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/sim/sim_scenario.h"
#include "frame_test_reader.h"

using namespace qv::sim;

namespace {
struct SimRun {
  std::vector<uint8_t> bytes;
  std::vector<SentMessage> sent;  // started within the run
  // Device-clock value of the first sample; subtracting it from a sample time gives the same
  // microseconds that timeUs uses.
  uint32_t origin = 0;
};

SimRun Simulate(const std::string& name, uint64_t seed, int64_t untilUs) {
  GeneratorConfig base;
  base.seed = seed;
  base.recordSent = true;
  CSimSession s(MakeScenario(name, seed), base);
  SimRun r;
  // The first step ends at 100000 and each step adds 100000, so untilUs should be a multiple of
  // it; 1500000 takes 15 calls and ends exactly at 1500000.
  for (int64_t t = 100000; t <= untilUs; t += 100000) s.GenerateUntil(t, r.bytes);
  for (const SentMessage& m : s.Generator().Sent())
    if (m.timeUs < untilUs) r.sent.push_back(m);
  r.origin = s.Generator().OriginDeviceUs();
  return r;
}

// Header fields as these tests read them: type in bits 0-4, data-object count in bits 12-14,
// extended flag in bit 15 and power role in bit 8. Other tests read the revision from bits 6-7 and
// the message id from bits 9-11.
int Type(const SentMessage& m) { return m.message.Header() & 0x1F; }
int Objects(const SentMessage& m) { return (m.message.Header() >> 12) & 7; }
bool Extended(const SentMessage& m) { return (m.message.Header() & 0x8000) != 0; }
bool PowerRole(const SentMessage& m) { return (m.message.Header() & 0x100) != 0; }
// Data objects follow the 2-byte header at 4 bytes each, so i must be below Objects(m) for the
// read to stay inside bytes.
uint32_t Object(const SentMessage& m, int i) {
  const uint8_t* p = &m.message.bytes[2 + 4 * i];
  return simtest::U32(p);
}
// "C1" control type 1, "D1" data, "E17" extended; prefixed by the ordered set when it is not SOP.
std::string Tag(const SentMessage& m) {
  // The prefix is the ordered set's numeric enum value, so every ordered set other than SOP gives
  // a tag like "2:".
  std::string os = m.message.orderedSet == OrderedSet::kSop
                       ? ""
                       : std::to_string(static_cast<int>(m.message.orderedSet)) + ":";
  // Ordered sets that carry no message, such as resets, are tagged by the prefix alone.
  if (!CarriesMessage(m.message.orderedSet)) return os;
  // The extended flag is tested first; a non-extended message with zero objects is a control
  // message. For example, header 0x0041 has type 1 and no objects, which gives "C1".
  return os + (Extended(m) ? "E" : Objects(m) ? "D" : "C") + std::to_string(Type(m));
}
// Raw readings within ±2 count as zero. Other readings are scaled by 1500/1598 with truncation
// toward zero, so a raw value of 1598 gives 1500 and 1597 gives 1499.
int MilliampsOf(int16_t raw) { return raw >= -2 && raw <= 2 ? 0 : raw * 1500 / 1598; }
// Returns the last sample in list order whose time, made relative to origin, is not after t; this
// assumes the samples are in time order, and gives nullptr if none qualifies.
const simtest::Sample* SampleAt(const std::vector<simtest::Sample>& s, uint32_t origin, int64_t t) {
  const simtest::Sample* best = nullptr;
  for (const auto& x : s)
    if (static_cast<int64_t>(x.time - origin) <= t) best = &x;
  return best;
}
}  // namespace

// The same seed must reproduce the bytes exactly, a different seed must change them, and every
// scenario must send at least one message within 1.5 s.
TEST(Scenarios, DeterministicPerSeed) {
  for (const std::string& name : ScenarioNames()) {
    SCOPED_TRACE(name);
    SimRun a = Simulate(name, 7, 1500000), b = Simulate(name, 7, 1500000), c = Simulate(name, 8, 1500000);
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_NE(a.bytes, c.bytes);
    EXPECT_FALSE(a.sent.empty());
  }
  EXPECT_EQ(MakeScenario("nonsense", 1), nullptr);
}

// Every message is followed by a GoodCRC (C1). The request's bits 28-31 give a 1-based position in
// the capabilities, so position 2 selects Object(caps, 1). That PDO's bits 10-19 times 50 give the
// expected millivolts, and the request's bits 10-19 times 10 give the expected milliamps.
TEST(Scenarios, NegotiateFollowsTheContract) {
  for (uint64_t seed : {1, 2, 3}) {
    SCOPED_TRACE(seed);
    SimRun r = Simulate("negotiate", seed, 1500000);
    std::vector<std::string> tags;
    for (const auto& m : r.sent) tags.push_back(Tag(m));
    EXPECT_EQ(tags, (std::vector<std::string>{"D1", "C1", "D2", "C1", "C3", "C1", "C6", "C1", "2:D15", "2:C1",
                                              "2:D15", "2:C1", "D15", "C1", "D15", "C1"}));
    ASSERT_EQ(r.sent.size(), 16u);
    const SentMessage &caps = r.sent[0], &request = r.sent[2], &accept = r.sent[4], &ready = r.sent[6];
    EXPECT_EQ((caps.message.Header() >> 6) & 3, kRev30);
    EXPECT_GE(Objects(caps), 3);
    int position = static_cast<int>(Object(request, 0) >> 28);
    ASSERT_GE(position, 1);
    ASSERT_LE(position, Objects(caps));
    int wantMv = static_cast<int>((Object(caps, position - 1) >> 10) & 0x3FF) * 50;
    int wantMa = static_cast<int>((Object(request, 0) >> 10) & 0x3FF) * 10;
    EXPECT_TRUE(PowerRole(caps));
    EXPECT_FALSE(PowerRole(request));
    EXPECT_TRUE(PowerRole(r.sent[9]));  // the cable plug answers on SOP'

    // At Accept the bus must still be near 5 V with no current. By PS_RDY it must have reached the
    // selected voltage, and 100 ms later the current must match the request within 10 mA. Samples
    // start at the origin and are 10000 us apart.
    std::vector<simtest::Sample> s = simtest::Samples(r.bytes);
    const simtest::Sample* atAccept = SampleAt(s, r.origin, accept.timeUs);
    const simtest::Sample* atReady = SampleAt(s, r.origin, ready.timeUs);
    const simtest::Sample* later = SampleAt(s, r.origin, ready.timeUs + 100000);
    ASSERT_TRUE(atAccept && atReady && later);
    EXPECT_NEAR(atAccept->vbusMv, 5000, 150);
    EXPECT_EQ(MilliampsOf(atAccept->vbusRaw), 0);
    EXPECT_NEAR(atReady->vbusMv, wantMv, 150);
    EXPECT_NEAR(MilliampsOf(later->vbusRaw), wantMa, 10);
    EXPECT_GE(atAccept->cc1Mv, 1100);
    EXPECT_LE(atAccept->cc1Mv, 1750);
    EXPECT_NEAR(atAccept->cc2Mv, 4950, 20);  // VCONN
    EXPECT_EQ(s.front().time, r.origin);
    EXPECT_EQ(s[1].time - s[0].time, 10000u);
  }
}

TEST(Scenarios, LiveSwapsPowerEntersEprAndKeepsTalking) {
  SimRun r = Simulate("live", 4, 12000000);
  std::vector<std::string> tags;
  for (const auto& m : r.sent) tags.push_back(Tag(m));
  // Searches from 'from' inclusive and returns tags.size() when nothing matches, so the ASSERT_LT
  // checks that follow test presence.
  auto find = [&](size_t from, const std::string& tag) {
    for (size_t i = from; i < tags.size(); ++i)
      if (tags[i] == tag) return i;
    return tags.size();
  };
  // PR_Swap, Accept, PS_RDY from the old source (now a sink), PS_RDY from the new source: twice.
  size_t i = 0;
  // Each swap's search starts at the previous swap's last PS_RDY, so the second pass finds a later
  // PR_Swap. Both swaps must be started by the side that is currently the sink.
  for (int swap = 0; swap < 2; ++swap) {
    i = find(i, "C10");
    ASSERT_LT(i, tags.size());
    bool initiatorWasSource = PowerRole(r.sent[i]);
    // ready2 is searched from ready1 + 1 so that it cannot match the same PS_RDY again.
    size_t accept = find(i, "C3"), ready1 = find(accept, "C6"), ready2 = find(ready1 + 1, "C6");
    ASSERT_LT(ready2, tags.size());
    EXPECT_FALSE(initiatorWasSource);
    EXPECT_TRUE(PowerRole(r.sent[accept]));
    EXPECT_FALSE(PowerRole(r.sent[ready1]));
    EXPECT_TRUE(PowerRole(r.sent[ready2]));
    i = ready2;
  }
  // EPR entry: Enter, Enter Acknowledged, Enter Succeeded, then the capabilities in two chunks.
  size_t e = find(i, "D10");
  std::vector<uint32_t> actions;
  // Collects the top byte of the first object from the first three D10 messages at or after e.
  for (size_t k = e; k < tags.size() && actions.size() < 3; ++k)
    if (tags[k] == "D10") actions.push_back(Object(r.sent[k], 0) >> 24);
  EXPECT_EQ(actions, (std::vector<uint32_t>{1, 2, 3}));
  // The three E17 messages are chunk 0, the request for chunk 1, and chunk 1. Chunk 0 has 7
  // objects, which is 28 bytes: a 2-byte extended header plus 26 data bytes. Chunk 1 has 3
  // objects, 12 bytes, so 10 data bytes. 26 + 10 gives the 36-byte total carried in both extended
  // headers.
  size_t c0 = find(e, "E17"), req = find(c0 + 1, "E17"), c1 = find(req + 1, "E17");
  ASSERT_LT(c1, tags.size());
  auto ext = [&](size_t k) { return simtest::U16(&r.sent[k].message.bytes[2]); };
  EXPECT_EQ(ext(c0), 0x8000 | 36);                  // chunked, chunk 0, 36 bytes
  EXPECT_EQ(ext(req), 0x8000 | 1 << 11 | 1 << 10);  // request for chunk 1
  EXPECT_EQ(ext(c1), 0x8000 | 1 << 11 | 36);
  EXPECT_EQ(Objects(r.sent[c0]), 7);
  EXPECT_EQ(Objects(r.sent[c1]), 3);
  // The request that follows the second chunk must select object position 8, read from bits 28-31.
  size_t eprRequest = find(c1, "D9");
  ASSERT_LT(eprRequest, tags.size());
  EXPECT_EQ(Object(r.sent[eprRequest], 0) >> 28, 8u);
  // Then keep-alives keep coming, a few a second.
  int keepAlives = 0;
  // Only E16 messages after 8 s are counted; the run lasts 12 s, so at least 8 of them means two
  // or more per second on average.
  for (size_t k = eprRequest; k < tags.size(); ++k)
    if (tags[k] == "E16" && r.sent[k].timeUs > 8000000) ++keepAlives;
  EXPECT_GE(keepAlives, 8);
}

// Over 3 s the stress scenario must use both lines at roughly one message per 2 ms each, use every
// unit interval in [3.03, 3.70] us, and use every ordered-set value from 1 to 7. Its samples are 1
// ms apart.
TEST(Scenarios, StressAndLongRates) {
  SimRun stress = Simulate("stress", 9, 3000000);
  int perLine[2] = {0, 0};
  bool kinds[8] = {};
  for (const auto& m : stress.sent) {
    ++perLine[m.line];
    kinds[static_cast<int>(m.message.orderedSet)] = true;
    EXPECT_GE(m.options.unitIntervalUs, 3.03);
    EXPECT_LE(m.options.unitIntervalUs, 3.70);
  }
  for (int l = 0; l < 2; ++l) {
    EXPECT_GT(perLine[l], 3 * 350);  // about one every 2 ms
    EXPECT_LT(perLine[l], 3 * 650);
  }
  for (int k = 1; k <= 7; ++k) EXPECT_TRUE(kinds[k]) << k;
  std::vector<simtest::Sample> s = simtest::Samples(stress.bytes);
  ASSERT_GT(s.size(), 2000u);
  EXPECT_EQ(s[2].time - s[1].time, 1000u);

  SimRun lng = Simulate("long", 9, 6000000);
  int perSecond[6] = {};
  for (const auto& m : lng.sent) {
    EXPECT_EQ(m.line, 0);
    EXPECT_LT(m.timeUs % 1000000, 100000) << m.timeUs;  // bursts only
    ++perSecond[m.timeUs / 1000000];
  }
  EXPECT_EQ(perSecond[0], 0);
  for (int k = 1; k < 6; ++k) EXPECT_EQ(perSecond[k], 8) << k;
}

// A 1 MiB limit must give a file that is exactly a 64-byte header followed by 1 MiB of capture,
// and the header must match FinishedHeaderBlock for that size. Afterwards, a missing folder must
// fail with the path in the message, and an unknown scenario name must fail with the exact text
// shown.
TEST(Scenarios, RecordFileBySizeAndErrors) {
  std::string path = testing::TempDir() + "sim_record_test.plc";
  CSimSession s(MakeScenario("stress", 3));
  RecordLimits lim;
  lim.maxBytes = 1 << 20;
  RecordResult res;
  std::string err;
  ASSERT_TRUE(WriteScenarioRecord(path, s, lim, res, err)) << err;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(file.size(), 64u + (1u << 20));
  EXPECT_EQ(res.captureBytes, 1u << 20);
  EXPECT_GT(res.messages, 100u);
  std::array<uint8_t, 64> want =
      FinishedHeaderBlock(lim.firmwareVersion, PackSerialNumber(lim.serialNumber.c_str()), 1u << 20);
  EXPECT_TRUE(std::equal(want.begin(), want.end(), file.begin()));
  std::remove(path.c_str());

  CSimSession n(MakeScenario("negotiate", 3));
  EXPECT_FALSE(WriteScenarioRecord(testing::TempDir() + "no/such/folder/x.plc", n, {}, res, err));
  EXPECT_NE(err.find("no/such/folder"), std::string::npos);
  EXPECT_FALSE(WriteScenarioRecord(path, "nosuch", 1, {}, res, err));
  EXPECT_EQ(err, "unknown scenario 'nosuch'");
  // The file was removed above, so this shows that the failing name-based call did not create it.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Scenarios, PlugAttachesAndDetachesAgainAndAgain) {
  SimRun r = Simulate("plug", 3, 9000000);
  // VBUS crossing 1 V as the capture thread sees it: up, down, up, down...
  std::vector<simtest::Sample> s = simtest::Samples(r.bytes);
  ASSERT_FALSE(s.empty());
  std::vector<bool> edges;
  bool present = false;
  for (const auto& x : s) {
    // present starts false and flips only when VBUS crosses 1000 mV, so the edges must alternate
    // starting with an attach. Attaches are then counted as D1 messages whose id in bits 9-11 is
    // 0.
    if ((x.vbusMv >= 1000) != present) {
      present = !present;
      edges.push_back(present);
    }
  }
  ASSERT_GE(edges.size(), 6u);
  for (size_t i = 0; i < edges.size(); ++i) EXPECT_EQ(edges[i], i % 2 == 0);
  // Each attach negotiates a fresh contract: Source_Capabilities with message id 0.
  int freshCaps = 0;
  for (const auto& m : r.sent)
    if (Tag(m) == "D1" && ((m.message.Header() >> 9) & 7) == 0) ++freshCaps;
  EXPECT_GE(freshCaps, 3);
}

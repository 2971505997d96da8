// The synthesizer is the decoder's oracle: messages put on the line come back byte-exact, and damaged ones
// get the decoder's verdicts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "core/capture/alloc_sites.h"
#include "core/capture/pl_doc.h"
#include "core/sim/pd_message.h"
#include "core/sim/signal_generator.h"

namespace {

using qv::sim::MessageOptions;
using qv::sim::OrderedSet;
using qv::sim::PdMessage;

// One message to send: the CC line index (0 or 1, reported as CC1 or CC2 on failure), the message
// itself, and the options that set its unit interval or damage it.
struct Queued {
  int line;
  PdMessage message;
  MessageOptions options;
};

class RoundTrip : public ::testing::Test {
 protected:
  std::string path;
  std::vector<qv::sim::SentMessage> sent;
  CPLDoc doc;

  // Each test writes its own file, named by process id and test name, so parallel runs and
  // separate tests never share a path.
  void SetUp() override {
    path = (std::filesystem::temp_directory_path() /
            ("qv_roundtrip_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".plc"))
               .string();
  }
  void TearDown() override { std::filesystem::remove(path); }

  // Sends the messages 2 ms apart, alternating with nothing else, and decodes the record file.
  void SendAndDecode(const std::vector<Queued>& q, uint64_t seed, double jitterUs, int divider = 20) {
    // recordSent makes the generator keep every message it put on the line, which is how the tests
    // learn the actual send times and CRCs to compare against.
    qv::sim::GeneratorConfig cfg;
    cfg.seed = seed;
    cfg.recordSent = true;
    cfg.jitterUs = jitterUs;
    cfg.tickDivider = divider;
    qv::sim::CSignalGenerator gen(cfg);
    // A VBUS level is queued at time 0, before any message, so the capture holds a sample ahead of
    // the first packet.
    gen.QueueVbus(0, 5000, 0);
    // Messages start at 20000 µs and follow 2000 µs apart; with three messages they go out at
    // 20000, 22000 and 24000, t ends at 26000, and generation runs on to 76000.
    int64_t t = 20000;
    for (const Queued& m : q) {
      gen.QueueMessage(t, m.line, m.message, m.options);
      t += 2000;
    }
    // The buffer begins with a 64-byte header block marked by F0 FF, which is the mark Random in
    // the record-check test avoids so that its noise is refused.
    std::vector<uint8_t> bytes(64, 0);
    bytes[0] = 0xF0;
    bytes[1] = 0xFF;
    // The 50000 µs of line after the last message let it finish before Finish closes the stream.
    gen.GenerateUntil(t + 50000, bytes);
    gen.Finish(bytes);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    sent = gen.Sent();
    // An ASSERT failure here only returns from this helper, and the calling test then runs its
    // checks on an empty document.
    ASSERT_TRUE(doc.OpenDocument(path));
  }

  // The decoded packet of a sent message: same line, first edge within 2 µs.
  const CCCPacket* Find(const qv::sim::SentMessage& s) const {
    // This is a linear search that returns the first packet on the same line whose time is within
    // 2 µs of the send time; that margin covers the 0.05 to 0.1 µs jitter the tests use.
    for (const auto& p : doc.store.Packets()) {
      if (p->ccLine == s.line && std::llabs(static_cast<long long>(p->time) - s.timeUs) <= 2) return p.get();
    }
    return nullptr;
  }
};

// Resets carry no header, so they are returned unchanged. Otherwise kind picks control, data or
// extended, and extended is only built for revision kRev30; any other revision falls back to a
// data message of 1 to 7 random objects.
PdMessage RandomMessage(std::mt19937& rng, OrderedSet os) {
  if (os == OrderedSet::kHardReset) return qv::sim::HardReset();
  if (os == OrderedSet::kCableReset) return qv::sim::CableReset();
  qv::sim::HeaderBits h;
  h.specRev = static_cast<int>(rng() % 3);
  h.powerRole = rng() & 1;
  h.dataRole = rng() & 1;
  h.messageId = static_cast<int>(rng() % 8);
  const int kind = static_cast<int>(rng() % 3);
  if (kind == 0) return qv::sim::ControlMessage(os, 1 + static_cast<int>(rng() % 16), h);
  if (kind == 1 || h.specRev != qv::sim::kRev30) {
    std::vector<uint32_t> objects(1 + rng() % 7);
    for (auto& o : objects) o = static_cast<uint32_t>(rng());
    return qv::sim::DataMessage(os, 1 + static_cast<int>(rng() % 15), h, objects);
  }
  std::vector<uint8_t> data(1 + rng() % 26);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  return qv::sim::ExtendedMessage(os, 1 + static_cast<int>(rng() % 18), h,
                                  qv::sim::ExtendedHeader(static_cast<int>(data.size()), false, 0, false),
                                  data);
}

// Printing bytes as uppercase hex makes a mismatch readable in the failure text; buf holds two
// digits and the terminator.
std::string Hex(const uint8_t* p, size_t n) {
  std::string s;
  char buf[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", p[i]);
    s += buf;
  }
  return s;
}

}  // namespace

TEST_F(RoundTrip, RandomValidMessagesComeBackExact) {
  const OrderedSet sets[] = {OrderedSet::kSop,
                             OrderedSet::kSopPrime,
                             OrderedSet::kSopDoublePrime,
                             OrderedSet::kHardReset,
                             OrderedSet::kCableReset,
                             OrderedSet::kSopPrimeDebug,
                             OrderedSet::kSopDoublePrimeDebug};
  // Both seeds come from the unit interval, so each interval gets its own repeatable sequence of
  // messages and jitter.
  for (double ui : {3.03, 3.33, 3.70}) {
    std::mt19937 rng(static_cast<uint32_t>(ui * 1000));
    std::vector<Queued> q;
    for (int i = 0; i < 60; ++i) {
      MessageOptions o;
      o.unitIntervalUs = ui;
      // i % 7 cycles through all seven ordered sets and i % 2 alternates the lines, so each set is
      // sent 8 or 9 times across the 60 messages.
      q.push_back({i % 2, RandomMessage(rng, sets[i % 7]), o});
    }
    SendAndDecode(q, static_cast<uint64_t>(ui * 100), 0.1);
    // Equal counts mean the decoder neither dropped a message nor invented a packet from the gaps
    // between them.
    ASSERT_EQ(doc.store.PacketCount(), static_cast<int64_t>(sent.size())) << "ui " << ui;
    for (const auto& s : sent) {
      const CCCPacket* p = Find(s);
      ASSERT_TRUE(p) << "ui " << ui << " message at " << s.timeUs << " on CC" << s.line + 1;
      EXPECT_EQ(p->type, static_cast<uint32_t>(s.message.orderedSet)) << s.timeUs;
      EXPECT_TRUE(p->preambleFound);
      EXPECT_NEAR(p->unitInterval, ui, 0.05);
      // Reset ordered sets carry no bytes: they must decode with a byte count of 0 and crcOk
      // false.
      if (qv::sim::CarriesMessage(s.message.orderedSet)) {
        EXPECT_TRUE(p->crcOk) << "ui " << ui << " at " << s.timeUs;
        EXPECT_EQ(Hex(p->data.data(), static_cast<size_t>(p->byteCount)),
                  Hex(s.message.bytes.data(), s.message.bytes.size()));
        EXPECT_EQ(p->receivedCrc, s.crc);
      } else {
        EXPECT_EQ(p->byteCount, 0);
        EXPECT_FALSE(p->crcOk);
      }
    }
  }
  EXPECT_EQ(doc.store.Statistics().crcErrors, 0);
}

TEST_F(RoundTrip, TheLongestMessageFillsTheRecordAndComesBackExact) {
  // An unchunked extended message of 260 data bytes: with its headers and CRC the whole data array of a
  // record (kPacketDataSize), with no padding after the data.
  std::vector<uint8_t> data(260);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
  PdMessage longest = qv::sim::ExtendedMessage(OrderedSet::kSop, qv::kExtSecurityResponse, {},
                                               qv::sim::ExtendedHeader(260, false, 0, false), data);
  // The buffer is trimmed to 2 + 2 + 260 = 264 bytes (message header, extended header, data); with
  // the 4-byte CRC that must equal kPacketDataSize.
  longest.bytes.resize(2 + 2 + data.size());
  ASSERT_EQ(longest.bytes.size() + 4, static_cast<size_t>(qv::kPacketDataSize));
  SendAndDecode({{0, longest, {}}}, 11, 0.05);
  ASSERT_EQ(doc.store.PacketCount(), 1);
  const CCCPacket& p = *doc.store.PacketAt(0);
  EXPECT_TRUE(p.crcOk);
  EXPECT_EQ(Hex(p.data.data(), static_cast<size_t>(p.byteCount)),
            Hex(longest.bytes.data(), longest.bytes.size()));
}

TEST_F(RoundTrip, ALongMessageWithoutMemoryForItsBytesEndsTheDecodeWithTheFixedText) {
  const PdMessage first =
      qv::sim::DataMessage(OrderedSet::kSop, qv::kDataSourceCapabilities, {}, {0x0801912C});
  PdMessage longest = qv::sim::ExtendedMessage(OrderedSet::kSop, qv::kExtSecurityResponse, {},
                                               qv::sim::ExtendedHeader(200, false, 0, false),
                                               std::vector<uint8_t>(200, 0x3C));
  // The hook refuses every packet-data allocation. It is cleared right after decoding so that
  // later tests allocate normally.
  qv::gRefuseAllocation = [](qv::AllocSite site) { return site == qv::AllocSite::kPacketData; };
  // Three messages are sent: a short one, the long one, and another short one. The decode is
  // expected to end at the long message, so the third never becomes a packet.
  SendAndDecode({{0, first, {}}, {0, longest, {}}, {0, first, {}}}, 12, 0.05);
  qv::gRefuseAllocation = nullptr;
  EXPECT_EQ(doc.openNotice.kind, qv::OpenNotice::Kind::OutOfMemory) << doc.openNotice.text;
  EXPECT_STREQ(doc.pass.OutOfMemory(), "No Memory");
  // The message before stays whole; the long one is the last, without its bytes.
  ASSERT_EQ(doc.store.PacketCount(), 2);
  EXPECT_TRUE(doc.store.PacketAt(0)->crcOk);
  // Six bytes are the 2-byte header plus the single 4-byte object.
  EXPECT_EQ(Hex(doc.store.PacketAt(0)->data.data(), 6), Hex(first.bytes.data(), 6));
  EXPECT_FALSE(doc.store.PacketAt(1)->crcOk);
  EXPECT_FALSE(doc.store.PacketAt(1)->symbols);
}

TEST_F(RoundTrip, OtherTickDividerDecodes) {
  std::mt19937 rng(7);
  std::vector<Queued> q;
  for (int i = 0; i < 10; ++i) q.push_back({i % 2, RandomMessage(rng, OrderedSet::kSop), {}});
  SendAndDecode(q, 5, 0.05, 12);  // 4 MHz ticks
  ASSERT_EQ(doc.store.PacketCount(), 10);
  for (const auto& p : doc.store.Packets()) EXPECT_TRUE(p->crcOk);
}

TEST_F(RoundTrip, DamagedMessagesGetTheirVerdicts) {
  const PdMessage source =
      qv::sim::DataMessage(OrderedSet::kSop, qv::kDataSourceCapabilities, {},
                           {qv::sim::FixedSupplyPdo(5000, 3000), qv::sim::FixedSupplyPdo(9000, 3000)});
  struct Case {
    const char* name;
    MessageOptions options;
    bool preamble, eop, hasCrc, crcOk;
    uint32_t type;
  };
  // A generic lambda lets each case set a single option field inside the table initializer.
  auto opt = [](auto set) {
    MessageOptions o;
    set(o);
    return o;
  };
  const Case cases[] = {
      {"clean", {}, true, true, true, true, 1},
      {"flipped payload bit", opt([](auto& o) { o.flipDataBit = 30; }), true, true, true, false, 1},
      {"flipped CRC bit", opt([](auto& o) { o.flipDataBit = 10 * 8 + 3; }), true, true, true, false, 1},
      {"missing EOP", opt([](auto& o) { o.dropEop = true; }), true, false, false, false, 1},
      {"short preamble", opt([](auto& o) { o.preambleBits = 40; }), false, false, false, false, 254},
      // The least preamble taken: 60 alternations (with the first bit of the SOP).
      {"preamble of 60 bits", opt([](auto& o) { o.preambleBits = 60; }), true, true, true, true, 1},
      {"preamble of 58 bits", opt([](auto& o) { o.preambleBits = 58; }), false, false, false, false, 254},
      {"corrupted ordered set", opt([](auto& o) { o.flipLineBit = 64 + 7; }), true, true, false, false, 255},
      {"cut off mid-message", opt([](auto& o) { o.truncateBits = 64 + 20 + 60; }), true, false, false, false,
       1},
      // An unusable cell in the middle stops bit extraction before the preamble is looked for.
      {"glitch", opt([](auto& o) { o.glitchAtBit = 120; }), false, false, false, false, 254},
  };
  std::vector<Queued> q;
  for (const Case& c : cases) q.push_back({0, source, c.options});
  SendAndDecode(q, 11, 0.05);
  ASSERT_EQ(sent.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const CCCPacket* p = Find(sent[i]);
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(p->preambleFound, c.preamble) << c.name;
    EXPECT_EQ(p->crcOk, c.crcOk) << c.name;
    EXPECT_EQ(p->type, c.type) << c.name;
    EXPECT_EQ(p->eopFound, c.eop) << c.name;
    EXPECT_EQ(p->hasCrc, c.hasCrc) << c.name;
    // Without a CRC the decoder keeps no bytes, so the byte count must be 0.
    if (!c.hasCrc) {
      EXPECT_EQ(p->byteCount, 0) << c.name;
    }
  }
  // After decoding the edge array is gone, the bits and symbols stay.
  const CCCPacket& clean = *Find(sent[0]);
  // Edges are checked on the clean message only, since it decoded fully.
  EXPECT_FALSE(clean.edges);
  EXPECT_TRUE(clean.bits);
  EXPECT_TRUE(clean.symbols);
  EXPECT_GT(clean.symbolCount, 11);
}

// A synthesized PD conversation written as a sigrok session imports into a record file that decodes to the
// same messages as the synthesizer's own record file; damaged sessions are refused with their reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/capture/pl_doc.h"
#include "core/import/session_import.h"
#include "core/import/sigrok_session.h"
#include "core/sim/frame_test_reader.h"
#include "core/sim/frame_writer.h"
#include "core/sim/sim_scenario.h"
#include "tests/core/capture/session_file.h"

namespace {

namespace fs = std::filesystem;

// The process id in the name keeps temporary files of test processes running at the same time
// apart.
std::string TempPath(const std::string& name) {
  return (fs::temp_directory_path() / ("qv_import_" + std::to_string(::getpid()) + "_" + name)).string();
}

// The negotiate scenario at `divider` as the synthesizer records it, and its edges as logic levels: one
// sample per tick from the capture origin on, CC1 and CC2 at the given bits of `unit`-byte samples.
struct Conversation {
  // Path of the record file the synthesizer wrote, decoded later as the expected messages.
  std::string plc;
  // Packed logic samples, `unit` bytes each, zero except where a line is high.
  std::vector<uint8_t> logic;
  uint64_t samples = 0;
};

// Records the scenario, strips the record's 64-byte header block so the frame readers see frames
// from byte 0, then replays each line's edge ticks as levels, one sample per tick.
Conversation Synthesize(int divider, int unit, int bitCc1, int bitCc2, const std::string& name) {
  Conversation c;
  c.plc = TempPath(name + ".plc");
  qv::sim::GeneratorConfig base;
  base.tickDivider = divider;
  qv::sim::CSimSession session(qv::sim::MakeScenario("negotiate", 3), base);
  qv::sim::RecordLimits limits;
  limits.durationUs = 700000;
  qv::sim::RecordResult result;
  std::string error;
  EXPECT_TRUE(qv::sim::WriteScenarioRecord(c.plc, session, limits, result, error)) << error;
  std::ifstream in(c.plc, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The record file's first 64 bytes are its header block, not frames.
  bytes.erase(bytes.begin(), bytes.begin() + 64);
  simtest::LineEdges edges[2];
  simtest::ReadEdges(bytes, divider, edges);
  const auto samples = simtest::Samples(bytes);
  EXPECT_FALSE(samples.empty());
  // Sample times are in microseconds and a tick is divider/48 µs, so at divider 20 a first sample
  // at 1000 µs becomes tick 2400.
  const int64_t origin = static_cast<int64_t>(samples.front().time) * 48 / divider;
  int64_t last = origin;
  for (const auto& e : edges)
    if (!e.ticks.empty() && e.ticks.back() > last) last = e.ticks.back();
  // Samples run from the origin to the latest edge on either line, plus a tail of 2000 samples
  // after it.
  c.samples = static_cast<uint64_t>(last - origin) + 2000;
  c.logic.assign(c.samples * static_cast<uint64_t>(unit), 0);
  const int bits[2] = {bitCc1, bitCc2};
  for (int l = 0; l < 2; ++l) {
    bool level = false;
    size_t next = 0;
    for (uint64_t i = 0; i < c.samples; ++i) {
      // Each line starts low and toggles once for every edge at or before this sample's tick, so
      // several edges within one sample cancel in pairs.
      while (next < edges[l].ticks.size() && edges[l].ticks[next] <= origin + static_cast<int64_t>(i)) {
        level = !level;
        ++next;
      }
      // Bit b lives in byte b / 8 of the sample, at bit b % 8; bit 30 of a 4-byte sample is byte
      // 3, bit 6.
      if (level) c.logic[i * unit + bits[l] / 8] |= static_cast<uint8_t>(1u << (bits[l] % 8));
    }
  }
  return c;
}

// The decoded fields compared between the two sources; the defaulted equality compares all of
// them, payload bytes included.
struct Message {
  uint64_t time;
  int line;
  uint32_t type;
  std::vector<uint8_t> bytes;
  bool crcOk;
  bool operator==(const Message&) const = default;
};

// Only the first byteCount data bytes are taken, so the zero-filled remainder of each message's
// array plays no part in the comparison.
std::vector<Message> Decode(const std::string& path, const qv::SessionImportOptions& options = {}) {
  CPLDoc doc;
  doc.importOptions = options;
  EXPECT_TRUE(doc.OpenDocument(path)) << path << ": " << doc.lastError;
  std::vector<Message> out;
  for (const auto& p : doc.store.Packets())
    out.push_back({p->time, p->ccLine, p->type,
                   std::vector<uint8_t>(p->data.begin(), p->data.begin() + p->byteCount), p->crcOk});
  return out;
}

struct RateCase {
  const char* rate;
  int divider;
  int unit;
  int bitCc1, bitCc2;
  bool deflate;
  // Size of each logic member written to the session.
  size_t chunkBytes;
};

class ImportRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(ImportRates, DecodesAsTheSynthesizersRecordFile) {
  const RateCase& rc = GetParam();
  const std::string name = std::to_string(rc.divider) + "_" + std::to_string(rc.unit);
  Conversation c = Synthesize(rc.divider, rc.unit, rc.bitCc1, rc.bitCc2, name);
  importtest::Session s;
  s.sampleRate = rc.rate;
  s.unitSize = rc.unit;
  s.channels.clear();
  // Only the two chosen bits get line names; CC2 is spelled in lower case, and the report later
  // gives the channel name exactly as the session has it.
  for (int b = 0; b < 8 * rc.unit; ++b)
    s.channels.push_back(b == rc.bitCc1 ? "CC1" : b == rc.bitCc2 ? "cc2" : "D" + std::to_string(b));
  s.logic = c.logic;
  s.deflate = rc.deflate;
  s.chunkBytes = rc.chunkBytes;
  const std::string sr = TempPath(name + ".sr");
  ASSERT_TRUE(importtest::Write(sr, s));

  // The same scenario decoded straight from the synthesizer's record is the reference the import
  // must match.
  const auto want = Decode(c.plc);
  ASSERT_GE(want.size(), 6u);
  EXPECT_EQ(Decode(sr), want);

  qv::SessionImportReport r;
  // A negative descriptor means refusal, with the reason in the report's error.
  const int fd = qv::ImportSigrokSessionToTemporary(sr, {}, r);
  ASSERT_GE(fd, 0) << r.error;
  ::close(fd);
  EXPECT_EQ(r.tickDivider, rc.divider);
  // At a rate on the tick grid, every edge already falls on a tick, so no edge moves.
  EXPECT_EQ(r.worstErrorUs, 0.0);
  EXPECT_EQ(r.samples, c.samples);
  EXPECT_EQ(r.lineChannel[1], "cc2");
  fs::remove(sr);
  fs::remove(c.plc);
}

// The rate is 48/divider MHz, written as MHz, kHz or a bare number; the chunk sizes are whole
// numbers of samples, so chunks end at sample boundaries.
INSTANTIATE_TEST_SUITE_P(Sessions, ImportRates,
                         ::testing::Values(RateCase{"2.4 MHz", 20, 1, 0, 1, true, 1 << 20},
                                           RateCase{"4 MHz", 12, 2, 9, 3, false, 100001 * 2},
                                           RateCase{"4000 kHz", 12, 4, 30, 17, true, 77778 * 4},
                                           RateCase{"2400000", 20, 8, 63, 40, true, 1 << 19}));

TEST(Import, RateOffTheTickGridMovesEdgesToTheNearestTick) {
  // Synthesized at 4.8 MHz ticks, sampled at 5 MHz: each edge lands on the next 5 MHz sample and then on the
  // nearest 4.8 MHz tick; the bytes stay, the move is reported and is at most half a tick plus a sample.
  Conversation c = Synthesize(10, 1, 0, 1, "grid");
  std::vector<uint8_t> resampled;
  // Each 5 MHz sample i takes the 4.8 MHz sample at i * 48 / 50, the one at or before it in time;
  // sample 25 takes sample 24.
  const uint64_t n = c.samples * 50 / 48;
  for (uint64_t i = 0; i < n; ++i) resampled.push_back(c.logic[i * 48 / 50]);
  importtest::Session s;
  s.sampleRate = "5 MHz";
  s.logic = resampled;
  const std::string sr = TempPath("grid.sr");
  ASSERT_TRUE(importtest::Write(sr, s));
  const auto want = Decode(c.plc);
  const auto got = Decode(sr);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].bytes, want[i].bytes) << i;
    EXPECT_EQ(got[i].crcOk, want[i].crcOk) << i;
    // Moving edges to ticks shifts a message's time by under a microsecond, so its microsecond
    // time may differ by one.
    EXPECT_NEAR(static_cast<double>(got[i].time), static_cast<double>(want[i].time), 1.0) << i;
  }
  qv::SessionImportReport r;
  const int fd = qv::ImportSigrokSessionToTemporary(sr, {}, r);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(r.tickDivider, 10);
  EXPECT_GT(r.worstErrorUs, 0.0);
  // At divider 10 a tick is 10/48 µs, so the bound is half a tick, about 0.104 µs.
  EXPECT_LE(r.worstErrorUs, 10.0 / 48 / 2 + 1e-9);
  fs::remove(sr);
  fs::remove(c.plc);
}

TEST(Import, ChannelsByOptionAnalogSamplesAndTheHeaderSayWhereItCameFrom) {
  Conversation c = Synthesize(20, 1, 2, 5, "named");
  importtest::Session s;
  s.channels = {"D0", "D1", "A", "D3", "D4", "B"};
  s.logic = c.logic;
  s.analogName = "VBUS";
  s.analog.assign(c.samples, 5.0f);
  const std::string sr = TempPath("named.sr");
  ASSERT_TRUE(importtest::Write(sr, s));

  CPLDoc doc;
  // No channel is named CC1 or CC2, so the open is refused and the error lists the session's
  // channel names.
  EXPECT_FALSE(doc.OpenDocument(sr));
  EXPECT_NE(doc.lastError.find("D0, D1, A, D3, D4, B"), std::string::npos) << doc.lastError;

  // The options name the channels to use for the two lines, first CC1, then CC2.
  doc.importOptions = {"A", "B"};
  ASSERT_TRUE(doc.OpenDocument(sr)) << doc.lastError;
  EXPECT_EQ(doc.importedFrom, sr);
  EXPECT_EQ(doc.store.PacketCount(), Decode(c.plc).size());
  // One VBUS value per millisecond of the session, in mV.
  ASSERT_EQ(doc.store.Samples().size(), (c.samples + 2399) / 2400);
  // The constant 5.0 of the analog channel comes out as 5000 mV.
  EXPECT_EQ(doc.store.Samples().back().vbusMv, 5000);
  EXPECT_EQ(doc.importReport.analogSeries, 1);

  // The record file's header block names the session; the session itself is never saved over.
  std::ifstream in(doc.RecordFilePath(), std::ios::binary);
  std::string header(64, '\0');
  in.read(header.data(), 64);
  // The header names the session by "sigrok " and the first 20 characters of its file name.
  EXPECT_NE(header.find("sigrok " + fs::path(sr).filename().string().substr(0, 20)), std::string::npos);
  const auto before = fs::file_size(sr);
  // Saving onto the imported session fails and leaves its size unchanged; saving to a new path
  // writes a record file that decodes to the same count.
  EXPECT_FALSE(doc.SaveDocument(sr));
  EXPECT_EQ(fs::file_size(sr), before);
  const std::string saved = TempPath("named_saved.plc");
  EXPECT_TRUE(doc.SaveDocument(saved));
  EXPECT_EQ(Decode(saved).size(), doc.store.PacketCount());
  fs::remove(saved);
  fs::remove(sr);
  fs::remove(c.plc);
}

TEST(Import, DamagedSessionsAreRefusedWithTheirReason) {
  importtest::Session good;
  // A minimal valid session: 4096 samples with one set bit, which each case then spoils in one
  // way.
  good.logic.assign(4096, 0);
  good.logic[100] = 1;
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* reason;
  } cases[] = {
      {"bad_zip", [](const std::string& p) { std::ofstream(p) << "PK\x03\x04 not really a zip archive"; },
       "no readable zip archive"},
      {"no_metadata",
       [&](const std::string& p) {
         auto s = good;
         s.withMetadata = false;
         importtest::Write(p, s);
       },
       "no metadata"},
      {"no_cc_channel",
       [&](const std::string& p) {
         auto s = good;
         s.channels = {"D0", "D1"};
         importtest::Write(p, s);
       },
       "D0, D1"},
      {"split_sample",
       [&](const std::string& p) {
         auto s = good;
         s.unitSize = 2;
         s.logic.resize(4095);
         importtest::Write(p, s);
       },
       "ends inside a sample"},
      {"corrupt_chunk",
       [&](const std::string& p) {
         auto s = good;
         // Varied enough that the deflated member is larger than where it is damaged.
         uint32_t x = 12345;
         // A multiply-add sequence keeps the bytes from compressing, so the deflated member stays
         // longer than 200 bytes.
         for (auto& b : s.logic) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
         importtest::Write(p, s);
         // Damage the middle of the deflated logic member (its data sits between the small members).
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
         // The first occurrence of the member's name is its entry header, and 200 bytes past it
         // lies inside the compressed data.
         const size_t at = all.find("logic-1-1") + 200;
         f.seekp(static_cast<std::streamoff>(at));
         f.write("\xff\x00\xff\x00\xff\x00\xff\x00", 8);
       },
       "logic-1-1"},
      {"bad_rate",
       [&](const std::string& p) {
         auto s = good;
         s.sampleRate = "fast";
         importtest::Write(p, s);
       },
       "no sample rate"},
  };
  for (const auto& k : cases) {
    const std::string path = TempPath(std::string(k.name) + ".sr");
    k.make(path);
    CPLDoc doc;
    EXPECT_FALSE(doc.OpenDocument(path)) << k.name;
    EXPECT_NE(doc.lastError.find(k.reason), std::string::npos) << k.name << ": " << doc.lastError;
    // Each reason must fit on one line.
    EXPECT_EQ(doc.lastError.find('\n'), std::string::npos) << k.name;
    EXPECT_EQ(doc.store.PacketCount(), 0u);
    // A refused session leaves no record file behind.
    EXPECT_TRUE(doc.RecordFilePath().empty());
    fs::remove(path);
  }
}

TEST(Import, AFifoNamedLikeASessionIsNeverOpened) {
  const std::string path = TempPath("fifo.sr");
  // A named pipe with no writer, named like a session.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Not a regular file, so it is not taken for a session.
  EXPECT_FALSE(qv::LooksLikeSigrokSession(path));
  CPLDoc doc;
  EXPECT_FALSE(doc.OpenDocument(path));  // no writer: returns at once, refused by the record-file check
  fs::remove(path);
}

TEST(Import, SampleRateTexts) {
  // Fractional values scale exactly: 2.4 MHz gives 2400000.
  EXPECT_EQ(qv::ParseSigrokSampleRate("2.4 MHz"), 2400000u);
  EXPECT_EQ(qv::ParseSigrokSampleRate("500 kHz"), 500000u);
  EXPECT_EQ(qv::ParseSigrokSampleRate("1.5625 MHz"), 1562500u);
  EXPECT_EQ(qv::ParseSigrokSampleRate("24000000"), 24000000u);
  EXPECT_EQ(qv::ParseSigrokSampleRate("1 GHz"), 1000000000u);
  // A unit with no number, or an unknown unit, gives 0.
  EXPECT_EQ(qv::ParseSigrokSampleRate("MHz"), 0u);
  EXPECT_EQ(qv::ParseSigrokSampleRate("3 parsecs"), 0u);
}

}  // namespace

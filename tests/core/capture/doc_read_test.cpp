// Reading record files: tag blocks, trailers, whole frames only, damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "core/capture/pl_doc.h"
#include "core/sim/sim_scenario.h"
#include "test_frames.h"

namespace {

using qvtest::Frame;
using qvtest::TagBlock;
using qvtest::U64;

class DocRead : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  CPLDoc doc;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("qv_docread_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Path(const char* name) const { return (dir / name).string(); }
};

Frame Header() { return TagBlock({}, false); }

// A sample (the capture origin), then one short edge run per given time: markers resolve against packet
// times, and a run is filed whether or not it decodes.
std::vector<Frame> CaptureWithRuns(const std::vector<uint32_t>& runStartsUs) {
  std::vector<Frame> frames{Header(), qvtest::SampleFrame({{0, 5000, 0}})};
  int seq = 0;
  const int sub = 0;
  for (uint32_t t : runStartsUs) {
    // An edge frame with sub-index 0 at time t: first byte is the counter, then 8 edges, then idle.
    std::vector<uint8_t> b{0x10};
    for (int i = 1; i <= 8; ++i) b.push_back(static_cast<uint8_t>(0x10 + 4 * i));
    frames.push_back(qvtest::EdgeFrame(0, seq, sub, t, b));
    seq = (seq + 1) & 0xFF;  // every frame a new sequence: each starts timing afresh at sub-index 0
  }
  return frames;
}

}  // namespace

TEST_F(DocRead, HeaderOnlyAndTailBytes) {
  // A header-only file holds no capture and is refused unless forced; forced, it decodes to nothing.
  qvtest::WriteFile(Path("h.plc"), {Header()});
  EXPECT_FALSE(doc.OpenDocument(Path("h.plc")));
  ASSERT_TRUE(doc.OpenDocument(Path("h.plc"), true));
  EXPECT_EQ(doc.store.PacketCount(), 0);
  EXPECT_EQ(doc.store.SampleCount(), 0);

  // 64 x k + 36 bytes: the partial frame at the end is not read.
  std::vector<Frame> frames{Header(), qvtest::SampleFrame({{0, 5000, 0}}),
                            qvtest::SampleFrame({{100, 5100, 0}})};
  qvtest::WriteFile(Path("t.plc"), frames, 36);
  ASSERT_TRUE(doc.OpenDocument(Path("t.plc")));
  EXPECT_EQ(doc.store.SampleCount(), 2);
  EXPECT_EQ(doc.pass.Position(), 3u * 64);
  EXPECT_EQ(doc.openNotice.kind, qv::OpenNotice::Kind::CutShort);
  EXPECT_EQ(doc.openNotice.offset, 3u * 64);
}

TEST_F(DocRead, MissingFileFailsWithTheReason) {
  EXPECT_FALSE(doc.OpenDocument(Path("none.plc")));
  EXPECT_EQ(doc.lastError, "No such file or directory");
  EXPECT_EQ(doc.store.PacketCount(), 0);
}

TEST_F(DocRead, TagWalk) {
  // An entry starting at byte 54 with length 8 ends at 64 and is read; a tag block's header word has bit 13
  // set but is never a sample frame.
  // Zero padding pairs are skipped two bytes at a time.
  Frame f = TagBlock({{5, U64(7)},
                      {0, {}},
                      {0, {}},
                      {0, {}},
                      {0, {}},
                      {0, {}},
                      {17, U64(11)},
                      {17, U64(12)},
                      {17, U64(13)}});
  Frame g{};
  qv::WriteU16(g.data(), 0xFFF0);
  g[54] = 17;
  g[55] = 8;
  qv::WriteU64(g.data() + 56, 99);
  doc.pass.ReadTagBlock(f.data());
  doc.pass.ReadTagBlock(g.data());
  EXPECT_EQ(doc.pass.PendingTimeOrigin(), 7u);
  EXPECT_EQ(doc.pass.Marks().bookmarks, (std::vector<uint64_t>{11, 12, 13, 99}));

  // A length running past the block is not taken.
  Frame bad{};
  qv::WriteU16(bad.data(), 0xFFF0);
  bad[2] = 17;
  bad[3] = 200;
  doc.pass.Reset();
  doc.pass.ReadTagBlock(bad.data());
  EXPECT_TRUE(doc.pass.Marks().bookmarks.empty());
}

TEST_F(DocRead, TheLastTrailerWins) {
  std::vector<Frame> frames = CaptureWithRuns({1000, 3000, 5000});
  // The runs start one tick-rounded microsecond after their frames (first edge 4 ticks after the counter).
  frames.push_back(TagBlock({{5, U64(500)}, {16, {}}, {18, U64(1001)}, {17, U64(3001)}}));
  frames.push_back(TagBlock({{5, U64(900)}, {16, {}}, {19, U64(5001)}, {17, U64(1001)}, {24, U64(42)}}));
  qvtest::WriteFile(Path("m.plc"), frames);
  ASSERT_TRUE(doc.OpenDocument(Path("m.plc")));
  ASSERT_EQ(doc.store.PacketCount(), 3);
  ASSERT_EQ(doc.store.Packets()[0]->time, 1001u);
  EXPECT_TRUE(doc.store.Packets()[0]->marked);
  EXPECT_EQ(doc.store.TimeOrigin(), 900u);
  EXPECT_EQ(doc.store.MarkerA(), nullptr);  // the second trailer's tag 16 forgot the first one's markers
  EXPECT_EQ(doc.store.MarkerB(), doc.store.Packets()[2].get());
  EXPECT_FALSE(doc.store.Packets()[1]->marked);
  EXPECT_EQ(doc.store.Marks().graphMarkerO, 42u);
}

TEST_F(DocRead, RandomAndDamagedFilesNeverCrash) {
  std::mt19937 rng(3);
  for (int round = 0; round < 20; ++round) {
    std::vector<Frame> frames(200);
    for (auto& f : frames)
      for (auto& b : f) b = static_cast<uint8_t>(rng());
    // Mix in plausible frames so that the parser gets past its first checks.
    for (size_t i = 0; i < frames.size(); i += 3)
      qv::WriteU16(frames[i].data(), static_cast<uint16_t>(rng() & 0x4FFF));
    frames[1] = qvtest::SampleFrame({{0, 5000, 0}}, 15);
    qvtest::WriteFile(Path("r.plc"), frames, round);
    EXPECT_TRUE(doc.OpenDocument(Path("r.plc"), true));  // forced past the record-file check
  }
}

TEST_F(DocRead, ReadingAheadDecodesWhatSinglePassesDecode) {
  // Several blocks of dense traffic: opening reads each next block on the helper thread, single passes
  // read every block themselves.
  qv::sim::RecordLimits limits;
  limits.maxBytes = (uint64_t{5} << 20) + 3 * 64;
  qv::sim::RecordResult result;
  std::string error;
  ASSERT_TRUE(qv::sim::WriteScenarioRecord(Path("s.plc"), "stress", 5, limits, result, error)) << error;

  ASSERT_TRUE(doc.OpenDocument(Path("s.plc")));
  CPLDoc single;
  single.pass.SetRecordFile(Path("s.plc"));
  bool end = false;
  int passes = 0;
  while (single.DecodePass(end) && !end) ++passes;
  EXPECT_GE(passes, 5);

  ASSERT_GT(doc.store.PacketCount(), 1000);
  ASSERT_EQ(doc.store.PacketCount(), single.store.PacketCount());
  ASSERT_EQ(doc.store.SampleCount(), single.store.SampleCount());
  for (int64_t i = 0; i < doc.store.PacketCount(); ++i) {
    const CCCPacket& a = *doc.store.PacketAt(i);
    const CCCPacket& b = *single.store.PacketAt(i);
    ASSERT_EQ(std::tie(a.time, a.ccLine, a.type, a.byteCount, a.crcOk, a.receivedCrc, a.lastByteOffset),
              std::tie(b.time, b.ccLine, b.type, b.byteCount, b.crcOk, b.receivedCrc, b.lastByteOffset))
        << i;
  }
  EXPECT_EQ(doc.store.Samples().back().time, single.store.Samples().back().time);
}

TEST_F(DocRead, AGrowingFileDecodesAsTheWholeFile) {
  // A capture's file grows between passes from a few frames to several blocks: the read buffer starts at
  // the size of the first read and must grow with the reads (ragged appends, runs across every seam).
  qv::sim::RecordLimits limits;
  limits.maxBytes = (uint64_t{5} << 19) + 5 * 64;
  qv::sim::RecordResult result;
  std::string error;
  ASSERT_TRUE(qv::sim::WriteScenarioRecord(Path("w.plc"), "stress", 9, limits, result, error)) << error;
  std::vector<char> whole(std::filesystem::file_size(Path("w.plc")));
  std::ifstream(Path("w.plc"), std::ios::binary)
      .read(whole.data(), static_cast<std::streamsize>(whole.size()));

  CPLDoc live;
  live.pass.SetRecordFile(Path("g.plc"));
  std::ofstream grow(Path("g.plc"), std::ios::binary);
  size_t written = 0;
  for (size_t step : {size_t{700}, size_t{40000}, size_t{300001}, size_t{1} << 20, size_t{3} << 20}) {
    const size_t n = std::min(step, whole.size() - written);
    grow.write(whole.data() + written, static_cast<std::streamsize>(n));
    grow.flush();
    written += n;
    bool end = false;
    while (live.DecodePass(end) && !end) {
    }
  }
  ASSERT_EQ(written, whole.size());

  ASSERT_TRUE(doc.OpenDocument(Path("w.plc")));
  ASSERT_GT(doc.store.PacketCount(), 500);
  ASSERT_EQ(live.store.PacketCount(), doc.store.PacketCount());
  ASSERT_EQ(live.store.SampleCount(), doc.store.SampleCount());
  for (int64_t i = 0; i < doc.store.PacketCount(); ++i) {
    const CCCPacket& a = *doc.store.PacketAt(i);
    const CCCPacket& b = *live.store.PacketAt(i);
    ASSERT_EQ(std::tie(a.time, a.ccLine, a.type, a.byteCount, a.crcOk, a.data),
              std::tie(b.time, b.ccLine, b.type, b.byteCount, b.crcOk, b.data))
        << i;
  }
}

TEST_F(DocRead, TheCheckedBytesDecodeOnlyWhenTheyAreTheWholeBlock) {
  // An open decodes a small file from the bytes its check read. A head handed to the pass that is no longer
  // the file's first block (the file grew since) must be read again, never decoded in its place.
  qv::sim::RecordLimits limits;
  limits.maxBytes = 200000;
  qv::sim::RecordResult result;
  std::string error;
  ASSERT_TRUE(qv::sim::WriteScenarioRecord(Path("s.plc"), "stress", 3, limits, result, error)) << error;
  std::vector<char> whole(std::filesystem::file_size(Path("s.plc")));
  std::ifstream(Path("s.plc"), std::ios::binary)
      .read(whole.data(), static_cast<std::streamsize>(whole.size()));

  CPLDoc single;
  single.pass.SetRecordFile(Path("s.plc"));
  bool end = false;
  while (single.DecodePass(end) && !end) {
  }
  ASSERT_GT(single.store.PacketCount(), 50);

  for (size_t headBytes : {whole.size(), whole.size() / 2}) {
    CPLDoc d;
    if (headBytes == whole.size()) {
      ASSERT_TRUE(d.OpenDocument(Path("s.plc")));
    } else {
      d.pass.SetRecordFile(Path("s.plc"));
      std::unique_ptr<uint8_t[]> head(new uint8_t[headBytes]);
      std::memcpy(head.get(), whole.data(), headBytes);
      d.pass.AdoptFileHead(std::move(head), headBytes);
      end = false;
      while (d.DecodePass(end) && !end) {
      }
    }
    ASSERT_EQ(d.store.PacketCount(), single.store.PacketCount()) << headBytes;
    ASSERT_EQ(d.store.SampleCount(), single.store.SampleCount()) << headBytes;
    for (int64_t i = 0; i < d.store.PacketCount(); ++i) {
      const CCCPacket& a = *d.store.PacketAt(i);
      const CCCPacket& b = *single.store.PacketAt(i);
      ASSERT_EQ(std::tie(a.time, a.ccLine, a.type, a.byteCount, a.crcOk, a.data),
                std::tie(b.time, b.ccLine, b.type, b.byteCount, b.crcOk, b.data))
          << headBytes << " " << i;
    }
  }
}

// Saving a document: the trailer's block layout, Save As copies, saving onto the record file itself, several
// trailers in one file, and failures that must not pass for success. Saved files are read back with
// OpenDocument.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/capture/frame_format.h"
#include "core/capture/pl_doc.h"
#include "core/sim/pd_message.h"
#include "core/sim/signal_generator.h"
#include "test_frames.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Tag entries of a run of tag blocks, in file order, as the decode pass's walk finds them.
std::vector<std::pair<int, uint64_t>> Entries(const Bytes& blocks) {
  std::vector<std::pair<int, uint64_t>> out;
  for (size_t at = 0; at + 64 <= blocks.size(); at += 64) {
    EXPECT_EQ(qv::ReadU16(&blocks[at]), qv::kTagBlockWord);
    qv::ForEachTag(&blocks[at], [&](uint8_t tag, int len, const uint8_t* v) {
      if (tag != 0) out.emplace_back(tag, len == 8 ? qv::ReadU64(v) : 0);
      return true;
    });
  }
  return out;
}

struct CCollectingSink : qv::StatusSink {
  void SetStatusText(const std::string&) override {}
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  std::vector<std::string> messages;
};

class DocSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "qv-docsave-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    record = (dir / "PDCapture.plc").string();
    // Header block and two sample frames: a record file with a capture origin and no PD messages.
    qvtest::WriteFile(record, {qvtest::TagBlock({}, false), qvtest::SampleFrame({{1000, 5000, 0}}),
                               qvtest::SampleFrame({{11000, 5010, 20}, {21000, 5020, 40}})});
    doc.status = &sink;
    doc.pass.SetRecordFile(record);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Messages at the given times, as the list shows them (the document holds them in its store).
  void AddPackets(std::initializer_list<uint64_t> times) {
    for (uint64_t t : times) {
      auto p = std::make_unique<CCCPacket>();
      p->store = &doc.store;
      p->time = t;
      doc.store.InsertPacket(std::move(p));
    }
  }
  CCCPacket& Packet(size_t i) { return *doc.store.Packets()[i]; }

  // Opens `path` in a new document and returns its store's marker state.
  struct Markers {
    uint64_t origin, a, b, o, x;
    std::vector<uint64_t> bookmarks;
  };
  static Markers Reopen(const std::string& path) {
    CPLDoc other;
    EXPECT_TRUE(other.OpenDocument(path));
    const CCaptureStore& s = other.store;
    return {s.TimeOrigin(),         s.Marks().markerA,      s.Marks().markerB,
            s.Marks().graphMarkerO, s.Marks().graphMarkerX, s.Marks().bookmarks};
  }

  fs::path dir;
  std::string record;
  CCollectingSink sink;
  CPLDoc doc;
};

TEST_F(DocSaveTest, TrailerBlocksHoldEveryEntryWhole) {
  // 0 to 13 bookmarks, with and without a graph: the first block takes five entries, every further one six.
  for (bool graph : {false, true}) {
    for (int n = 0; n <= 13; ++n) {
      fs::remove(dir / "t.plc");
      CPLDoc d;
      d.store.SetTimeOrigin(777, false);
      std::vector<std::pair<int, uint64_t>> expected = {{qv::kTagTimeOrigin, 777}, {qv::kTagClearMarkers, 0}};
      for (int i = 0; i < n; ++i) {
        auto p = std::make_unique<CCCPacket>();
        p->time = 100 + i;
        p->marked = true;
        d.store.InsertPacket(std::move(p));
        expected.emplace_back(qv::kTagBookmark, 100 + i);
      }
      if (graph) {
        d.graphMarkers = [](uint64_t& o, uint64_t& x) {
          o = 5;
          x = 9;
          return true;
        };
        expected.emplace_back(qv::kTagGraphMarkerO, 5 + 777);
        expected.emplace_back(qv::kTagGraphMarkerX, 9 + 777);
      }
      ASSERT_TRUE(d.AppendTrailer((dir / "t.plc").string()));
      const Bytes t = ReadAll(dir / "t.plc");
      const int entries = n + (graph ? 2 : 0);
      const size_t blocks = entries <= 5 ? 1 : 1 + (entries - 5 + 5) / 6;
      ASSERT_EQ(t.size(), 64 * blocks) << n << " graph " << graph;
      EXPECT_EQ(Entries(t), expected) << n << " graph " << graph;
      // Fixed places in the first block; an end byte after the last entry of each block that has room.
      EXPECT_EQ(t[2], 5);
      EXPECT_EQ(t[12], 16);
      EXPECT_EQ(t[13], 0);
      if (entries > 0 && entries < 5) {
        EXPECT_EQ(t[14 + 10 * entries], 0xFF);
      }
    }
  }
}

TEST_F(DocSaveTest, EntryPerMarkerInListOrder) {
  AddPackets({10, 20, 30, 40, 50});
  doc.store.SetMarkerB(&Packet(1));
  doc.store.SetMarkerA(&Packet(3));
  Packet(3).marked = true;  // marker A and a bookmark on one message: both are kept
  Packet(4).marked = true;
  doc.graphMarkers = [](uint64_t&, uint64_t&) { return false; };  // no graph view
  ASSERT_TRUE(doc.AppendTrailer(record));
  const Bytes file = ReadAll(record);
  const Bytes trailer(file.begin() + 3 * 64, file.end());
  const std::vector<std::pair<int, uint64_t>> expected = {{qv::kTagTimeOrigin, 0}, {qv::kTagClearMarkers, 0},
                                                          {qv::kTagMarkerB, 20},   {qv::kTagMarkerA, 40},
                                                          {qv::kTagBookmark, 40},  {qv::kTagBookmark, 50}};
  EXPECT_EQ(Entries(trailer), expected);
  const Markers m = Reopen(record);
  EXPECT_EQ(m.a, 40u);
  EXPECT_EQ(m.b, 20u);
  EXPECT_EQ(m.bookmarks, (std::vector<uint64_t>{40, 50}));
  EXPECT_EQ(m.o, qv::kNone64);
}

TEST_F(DocSaveTest, SaveAsCopiesAndAlwaysAppends) {
  const Bytes original = ReadAll(record);
  AddPackets({1000, 2000});
  Packet(0).marked = true;
  doc.store.SetTimeOrigin(400, false);
  doc.graphMarkers = [](uint64_t& o, uint64_t& x) {
    o = 100;
    x = 600;
    return true;
  };
  const std::string target = (dir / "copy.plc").string();
  // Markers unchanged: a copy gets its trailer all the same.
  ASSERT_TRUE(doc.SaveDocument(target));
  EXPECT_FALSE(doc.Modified());
  const Bytes saved = ReadAll(target);
  ASSERT_EQ(saved.size(), original.size() + 64);
  EXPECT_TRUE(std::equal(original.begin(), original.end(), saved.begin()));
  EXPECT_EQ(ReadAll(record), original);  // the record file itself is untouched

  // Saving again to that name copies again: one trailer, not two.
  ASSERT_TRUE(doc.SaveDocument(target));
  EXPECT_EQ(ReadAll(target), saved);
  EXPECT_TRUE(sink.messages.empty());

  const Markers m = Reopen(target);
  EXPECT_EQ(m.origin, 400u);
  EXPECT_EQ(m.bookmarks, (std::vector<uint64_t>{1000}));
  EXPECT_EQ(m.o, 500u);
  EXPECT_EQ(m.x, 1000u);
  EXPECT_EQ(m.a, qv::kNone64);

  // No leftovers beside the target.
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 2);
}

TEST_F(DocSaveTest, SavingOntoTheRecordFileOnlyAppendsChangedMarkers) {
  const Bytes original = ReadAll(record);
  AddPackets({1000, 2000, 3000});
  Packet(0).marked = true;

  // Unchanged markers: nothing written, under either spelling of the record file's name.
  ASSERT_TRUE(doc.SaveDocument(record));
  ASSERT_TRUE(doc.SaveDocument((dir / "." / "PDCapture.plc").string()));
  EXPECT_EQ(ReadAll(record), original);
  EXPECT_FALSE(doc.Modified());

  // First save with changes, then a second one: two trailers, the last wins.
  doc.NoteMarkersChanged();
  ASSERT_TRUE(doc.SaveDocument(record));
  EXPECT_FALSE(doc.MarkersChanged());
  EXPECT_EQ(ReadAll(record).size(), original.size() + 64);
  Packet(0).marked = false;
  doc.store.SetMarkerA(&Packet(2));
  doc.store.SetTimeOrigin(3000, false);
  doc.NoteMarkersChanged();
  // Through another name of the same file (a link): still the same file, so no copy onto itself.
  const std::string link = (dir / "link.plc").string();
  fs::create_symlink(record, link);
  ASSERT_TRUE(doc.SaveDocument(link));
  EXPECT_EQ(ReadAll(record).size(), original.size() + 128);

  const Markers m = Reopen(record);
  EXPECT_TRUE(m.bookmarks.empty());
  EXPECT_EQ(m.a, 3000u);
  EXPECT_EQ(m.origin, 3000u);
}

TEST_F(DocSaveTest, DamagedTailGivesWayToTheTrailer) {
  const Bytes whole = ReadAll(record);
  {
    std::ofstream out(record, std::ios::binary | std::ios::app);
    out << std::string(36, 'Z');
  }
  AddPackets({1000});
  doc.store.SetMarkerB(&Packet(0));
  doc.NoteMarkersChanged();
  ASSERT_TRUE(doc.SaveDocument(record));
  const Bytes saved = ReadAll(record);
  ASSERT_EQ(saved.size(), whole.size() + 64);
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), saved.begin()));
  EXPECT_EQ(Reopen(record).b, 1000u);
}

TEST_F(DocSaveTest, FailuresAreReportedAndLeaveTargetsAlone) {
  AddPackets({1000});
  Packet(0).marked = true;
  const Bytes original = ReadAll(record);

  // A folder that does not exist.
  doc.NoteMarkersChanged();
  EXPECT_FALSE(doc.SaveDocument((dir / "missing" / "x.plc").string()));
  EXPECT_EQ(sink.messages, std::vector<std::string>{"Save File Error"});
  EXPECT_TRUE(doc.MarkersChanged());
  EXPECT_TRUE(doc.Modified());
  EXPECT_FALSE(doc.lastError.empty());

  // A target that is a folder.
  fs::create_directory(dir / "folder.plc");
  EXPECT_FALSE(doc.SaveDocument((dir / "folder.plc").string()));
  EXPECT_TRUE(fs::is_directory(dir / "folder.plc"));

  // A disk that fills up: files may not grow past a limit. The copy fits, its trailer does not; an older
  // file under the target name survives whole.
  const std::string target = (dir / "old.plc").string();
  std::ofstream(target) << "older save";
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = original.size() + 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  sink.messages.clear();
  const bool copied = doc.SaveDocument(target);
  // Saving onto the record file itself: the trailer does not fit either, and the file keeps its length.
  const bool appended = doc.SaveDocument(record);
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_FALSE(copied);
  EXPECT_FALSE(appended);
  EXPECT_EQ(sink.messages, (std::vector<std::string>{"Save File Error", "Save File Error"}));
  EXPECT_EQ(ReadAll(target), Bytes({'o', 'l', 'd', 'e', 'r', ' ', 's', 'a', 'v', 'e'}));
  EXPECT_EQ(ReadAll(record), original);
  EXPECT_TRUE(doc.MarkersChanged());
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 3);  // record, old.plc, folder.plc: no temporary copy left behind

  // With room again the same save succeeds.
  EXPECT_TRUE(doc.SaveDocument(target));
  EXPECT_EQ(Reopen(target).bookmarks, (std::vector<uint64_t>{1000}));
}

TEST_F(DocSaveTest, MarkersComeBackOnTheDecodedMessages) {
  // A record file with four real messages on alternating lines.
  qv::sim::GeneratorConfig cfg;
  qv::sim::CSignalGenerator gen(cfg);
  gen.QueueVbus(0, 5000, 0);
  for (int i = 0; i < 4; ++i) {
    qv::sim::HeaderBits h;
    h.messageId = i;
    gen.QueueMessage(20000 + 3000 * i, i % 2,
                     qv::sim::ControlMessage(qv::sim::OrderedSet::kSop, qv::kCtrlGoodCrc, h));
  }
  Bytes bytes(64, 0);
  qv::WriteU16(bytes.data(), qv::kTagBlockWord);
  gen.GenerateUntil(80000, bytes);
  gen.Finish(bytes);
  std::ofstream(record, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  ASSERT_TRUE(doc.OpenDocument(record));
  ASSERT_EQ(doc.store.PacketCount(), 4);

  doc.store.SetMarkerA(&Packet(1));
  doc.store.SetMarkerB(&Packet(3));
  Packet(0).marked = Packet(1).marked = true;
  doc.NoteMarkersChanged();
  const std::string target = (dir / "marked.plc").string();
  ASSERT_TRUE(doc.SaveDocument(target));

  CPLDoc other;
  ASSERT_TRUE(other.OpenDocument(target));
  ASSERT_EQ(other.store.PacketCount(), 4);
  EXPECT_EQ(other.store.MarkerA(), other.store.PacketAt(1));
  EXPECT_EQ(other.store.MarkerB(), other.store.PacketAt(3));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(other.store.PacketAt(i)->marked, i < 2) << i;
}

TEST_F(DocSaveTest, NothingRecordedSavesAnEmptyFile) {
  CPLDoc empty;
  const std::string target = (dir / "empty.plc").string();
  std::ofstream(target) << "previous";
  empty.NoteMarkersChanged();
  ASSERT_TRUE(empty.SaveDocument(target));
  EXPECT_EQ(fs::file_size(target), 0u);
  EXPECT_FALSE(empty.Modified());
}

}  // namespace

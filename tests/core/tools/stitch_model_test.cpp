#include "core/tools/stitch_model.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "core/capture/pl_doc.h"
#include "core/sim/sim_scenario.h"
#include "export_fixture.h"
#include "series_fixture.h"

namespace {

namespace fs = std::filesystem;
using qv::test::ReadFile;
using qv::test::TempDir;
using qv::test::WriteFile;

std::vector<std::string> Names(const std::vector<qv::StitchItem>& items) {
  std::vector<std::string> n;
  for (const auto& i : items) n.push_back(i.name);
  return n;
}

std::string Name(const std::string& path) { return fs::path(path).filename().string(); }

// Polls the worker as the dialog's timer does, until it reports the end.
qv::StitchTimerReport RunToEnd(CStitchModel& m) {
  for (;;) {
    qv::StitchTimerReport r = m.OnTimer();
    if (r.finished) return r;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// A sparse file: large, but costs neither disk nor time to make.
void MakeSparse(const std::string& path, uint64_t size) {
  WriteFile(path, "");
  fs::resize_file(path, size);
}

TEST(Stitch, SeriesIndexReadsTheDigitsAsNibbles) {
  const struct {
    const char* name;
    int index;
  } cases[] = {
      {"Cap_0001.plc", 1},         {"Cap_0012.plc", 0x12}, {"Cap_9999.PLC", 0x9999}, {"_0002.plc", 2},
      {"/rec/x_1_0010.Plc", 0x10}, {"Cap_00a1.plc", -1},   {"Cap-0001.plc", -1},     {"0001.plc", -1},
      {"Cap_0001.plcx", -1},       {"Cap_001.plc", -1},    {"Cap_ 001.plc", -1},     {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::ParseSeriesIndex(c.name), c.index) << c.name;
  EXPECT_EQ(qv::SeriesNumber(0x0910), 910);
}

class StitchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = TempDir(std::string("stitch_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    for (const char* n : {"Cap_0001.plc", "Cap_0002.plc", "Cap_0003.plc", "Other_0002.plc", "Cap_00a1.plc",
                          "Cap.plc", "notes_0004.txt"})
      WriteFile(dir + "/" + n, std::string(n) + std::string(100, 'x'));
    fs::create_directory(dir + "/Dir_0002.plc");
    m.folder = dir;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string dir;
  CStitchModel m;
};

TEST_F(StitchFolder, ListsSelectionAndOutputName) {
  m.Open();
  EXPECT_EQ(Names(m.baseItems),
            (std::vector<std::string>{"Cap_0001.plc", "Cap_0002.plc", "Cap_0003.plc", "Other_0002.plc"}));
  ASSERT_EQ(m.baseSelection, 0);
  EXPECT_EQ(m.basePath, dir + "/Cap_0001.plc");
  EXPECT_EQ(Names(m.stitchItems), (std::vector<std::string>{"Cap_0002.plc", "Cap_0003.plc"}));
  EXPECT_EQ(m.stitchSelected, (std::vector<bool>{true, false}));
  EXPECT_EQ(m.outputPath, dir + "/Stitched_Cap_0001-0002.plc");
  EXPECT_TRUE(m.ControlStates().startButton);

  m.SetStitchSelected(1, true);  // the later file takes the earlier one with it
  EXPECT_EQ(m.stitchSelected, (std::vector<bool>{true, true}));
  EXPECT_EQ(m.outputPath, dir + "/Stitched_Cap_0001-0003.plc");
  EXPECT_EQ(m.SelectedInputs(),
            (std::vector<std::string>{dir + "/Cap_0001.plc", dir + "/Cap_0002.plc", dir + "/Cap_0003.plc"}));

  m.SetStitchSelected(1, false);
  EXPECT_EQ(m.stitchSelected, (std::vector<bool>{true, false}));
  m.SetStitchSelected(1, true);
  m.SetStitchSelected(0, false);  // deselecting the first deselects everything after it
  EXPECT_EQ(m.stitchSelected, (std::vector<bool>{false, false}));
  EXPECT_EQ(m.outputPath, "");
  EXPECT_FALSE(m.ControlStates().startButton);
  EXPECT_FALSE(m.StartStitching());

  // A base of another series lists nothing of Cap; the last file of a series lists nothing at all.
  m.SelectBase(3);
  EXPECT_TRUE(m.stitchItems.empty());
  EXPECT_EQ(m.outputPath, "");
  m.SelectBase(2);
  EXPECT_TRUE(m.stitchItems.empty());
}

TEST_F(StitchFolder, CurrentDocumentIsPreselectedAndExistingOutputsAreNumbered) {
  m.currentDocumentPath = dir + "/./Cap_0002.plc";
  m.Open();
  ASSERT_EQ(m.baseSelection, 1);
  EXPECT_EQ(Names(m.stitchItems), (std::vector<std::string>{"Cap_0003.plc"}));
  EXPECT_EQ(m.outputPath, dir + "/Stitched_Cap_0002-0003.plc");

  WriteFile(dir + "/Stitched_Cap_0001-0002.plc", "old");
  WriteFile(dir + "/Stitched_Cap_0001-0002 (1).plc", "old");
  m.SelectBase(0);
  EXPECT_EQ(m.outputPath, dir + "/Stitched_Cap_0001-0002 (2).plc");
  // The stitched files are no series members themselves.
  EXPECT_EQ(m.baseItems.size(), 4u);

  // A folder chosen later replaces the folder; the base stays when it is there.
  const std::string other = TempDir("stitch_other");
  WriteFile(other + "/Run_0001.plc", "a");
  WriteFile(other + "/Run_0002.plc", "b");
  m.SetFolder(other);
  EXPECT_EQ(Names(m.baseItems), (std::vector<std::string>{"Run_0001.plc", "Run_0002.plc"}));
  EXPECT_EQ(m.outputPath, other + "/Stitched_Run_0001-0002.plc");
  fs::remove_all(other);
}

TEST_F(StitchFolder, JoinsTheBytesInOrder) {
  // Inputs larger than the buffer, so chunks and file boundaries do not line up.
  std::string a(qv::kStitchBufferSize + 4096, 'a'), b(3 * 64, 'b'), c(2 * qv::kStitchBufferSize + 1, 'c');
  for (size_t i = 0; i < a.size(); i += 997) a[i] = static_cast<char>(i);
  WriteFile(dir + "/Cap_0001.plc", a);
  WriteFile(dir + "/Cap_0002.plc", b);
  WriteFile(dir + "/Cap_0003.plc", c);
  m.Open();
  m.SetStitchSelected(1, true);
  ASSERT_TRUE(m.StartStitching());
  EXPECT_FALSE(m.StartStitching());  // ignored while the worker runs
  EXPECT_FALSE(m.ControlStates().lists);
  EXPECT_FALSE(m.ControlStates().startButton);
  qv::StitchTimerReport r = RunToEnd(m);
  EXPECT_EQ(r.messageBox, "Stitch Files Completed.");
  EXPECT_EQ(r.statusText, "Stitch Files Completed.");
  EXPECT_TRUE(r.closeDialog);
  EXPECT_FALSE(r.waitCursor);
  EXPECT_EQ(m.progress.load(), 100);
  EXPECT_EQ(ReadFile(dir + "/Stitched_Cap_0001-0003.plc"), a + b + c);
  // The inputs are untouched.
  EXPECT_EQ(ReadFile(dir + "/Cap_0002.plc"), b);

  // The same through the buffer, as on systems that cannot copy inside the kernel.
  std::atomic<bool> abort{false};
  std::atomic<int32_t> progress{0};
  std::string error;
  ASSERT_TRUE(
      qv::StitchFiles(m.SelectedInputs(), dir + "/buffered.plc", false, {abort, progress}, error, false))
      << error;
  EXPECT_EQ(ReadFile(dir + "/buffered.plc"), a + b + c);
  abort = true;
  EXPECT_FALSE(
      qv::StitchFiles(m.SelectedInputs(), dir + "/stopped.plc", false, {abort, progress}, error, false));
  EXPECT_FALSE(fs::exists(dir + "/stopped.plc"));  // nothing partial under the name, and no .part left
  EXPECT_FALSE(fs::exists(dir + "/stopped.plc.part"));
}

TEST_F(StitchFolder, FailuresEndAborted) {
  m.Open();
  // An input gone between listing and stitching.
  fs::remove(dir + "/Cap_0002.plc");
  ASSERT_TRUE(m.StartStitching());
  qv::StitchTimerReport r = RunToEnd(m);
  EXPECT_EQ(r.messageBox, "Stitch Files Aborted.");
  EXPECT_EQ(r.statusText, "");
  EXPECT_FALSE(r.closeDialog);
  EXPECT_NE(m.failureReason.find("Cap_0002.plc"), std::string::npos) << m.failureReason;
  EXPECT_TRUE(m.ControlStates().lists);

  // An abort midway: a large sparse series is stopped after the first chunk.
  MakeSparse(dir + "/Cap_0001.plc", 512ull << 20);
  MakeSparse(dir + "/Cap_0002.plc", 512ull << 20);
  m.FillBaseList();
  ASSERT_TRUE(m.StartStitching());
  m.RequestAbort();
  r = RunToEnd(m);
  EXPECT_EQ(r.messageBox, "Stitch Files Aborted.");
  EXPECT_FALSE(fs::exists(m.outputPath));  // never a partial file under the final name
  EXPECT_FALSE(fs::exists(m.outputPath + ".part"));

  // Closing the dialog during a run: the model aborts and waits for its worker.
  {
    CStitchModel closing;
    closing.folder = dir;
    closing.Open();
    ASSERT_TRUE(closing.StartStitching());
  }
}

TEST(StitchFiles, NeverWritesOverAnInput) {
  const std::string dir = TempDir("stitch_guard");
  WriteFile(dir + "/A_0001.plc", "first");
  WriteFile(dir + "/A_0002.plc", "second");
  fs::create_directory(dir + "/sub");
  fs::create_symlink(dir + "/A_0002.plc", dir + "/link.plc");
  std::atomic<bool> abort{false};
  std::atomic<int32_t> progress{0};
  const std::vector<std::string> in{dir + "/A_0001.plc", dir + "/A_0002.plc"};
  for (const std::string& out :
       {dir + "/A_0001.plc", dir + "/sub/../A_0002.plc", dir + "/link.plc", dir + "/./A_0001.plc"}) {
    for (bool replace : {false, true}) {
      std::string error;
      EXPECT_FALSE(qv::StitchFiles(in, out, replace, {abort, progress}, error)) << out;
      EXPECT_NE(error.find("is one of the files"), std::string::npos) << error;
    }
  }
  EXPECT_EQ(ReadFile(dir + "/A_0001.plc"), "first");
  EXPECT_EQ(ReadFile(dir + "/A_0002.plc"), "second");

  // An existing output is replaced only when asked to.
  WriteFile(dir + "/out.plc", "keep");
  std::string error;
  EXPECT_FALSE(qv::StitchFiles(in, dir + "/out.plc", false, {abort, progress}, error));
  EXPECT_EQ(ReadFile(dir + "/out.plc"), "keep");
  EXPECT_TRUE(qv::StitchFiles(in, dir + "/out.plc", true, {abort, progress}, error)) << error;
  EXPECT_EQ(ReadFile(dir + "/out.plc"), "firstsecond");
  // A folder is not an input.
  EXPECT_FALSE(qv::StitchFiles({dir + "/sub"}, dir + "/out2.plc", false, {abort, progress}, error));
  fs::remove_all(dir);
}

// A stitch that cannot finish leaves nothing under the name asked for, and no .part of its own: a full disk
// (played by a file size limit), an input that vanished. A .part left by a killed run is not taken over.
TEST(StitchFiles, PartialOutputsNeverStandUnderTheFinalName) {
  const std::string dir = TempDir("stitch_part");
  const std::string big(3 << 20, 'x');
  WriteFile(dir + "/B_0001.plc", big);
  WriteFile(dir + "/B_0002.plc", big);
  const std::vector<std::string> in{dir + "/B_0001.plc", dir + "/B_0002.plc"};
  std::atomic<bool> abort{false};
  std::atomic<int32_t> progress{0};
  std::string error;

  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4 << 20;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  for (bool kernel : {true, false}) {
    EXPECT_FALSE(qv::StitchFiles(in, dir + "/full.plc", false, {abort, progress}, error, kernel)) << kernel;
    EXPECT_NE(error.find("full.plc"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir + "/full.plc")) << kernel;
    EXPECT_FALSE(fs::exists(dir + "/full.plc.part")) << kernel;
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(
      qv::StitchFiles({in[0], dir + "/gone.plc"}, dir + "/gone_out.plc", false, {abort, progress}, error));
  EXPECT_FALSE(fs::exists(dir + "/gone_out.plc"));
  EXPECT_FALSE(fs::exists(dir + "/gone_out.plc.part"));

  WriteFile(dir + "/again.plc.part", "a killed run's");
  EXPECT_TRUE(qv::StitchFiles(in, dir + "/again.plc", false, {abort, progress}, error)) << error;
  EXPECT_EQ(ReadFile(dir + "/again.plc"), big + big);
  EXPECT_EQ(ReadFile(dir + "/again.plc.part"), "a killed run's");
  fs::remove_all(dir);
}

// The messages of one decoded record file, as bytes plus verdicts; with their times when asked (each part of
// a series has a time origin of its own).
std::vector<std::string> Messages(const std::string& path, bool withTimes = false) {
  CPLDoc doc;
  EXPECT_TRUE(doc.OpenDocument(path)) << path;
  std::vector<std::string> out;
  for (int64_t i = 0; i < doc.store.PacketCount(); ++i) {
    const CCCPacket* p = doc.store.PacketAt(i);
    std::string s(reinterpret_cast<const char*>(p->data.data()), static_cast<size_t>(p->byteCount));
    s += std::to_string(p->type) + (p->crcOk ? "+" : "-") + std::to_string(p->ccLine);
    if (withTimes) s += "@" + std::to_string(p->time);
    out.push_back(s);
  }
  return out;
}

TEST(Stitch, ASeriesFromTheRecordWriterDecodesAsItsParts) {
  const std::string dir = TempDir("stitch_series");
  // The traffic of a long capture, cut into numbered files by the capture's own writer (1 MB per file), in
  // the 16 KiB reads the capture thread hands it; eleven of them, so the numbers pass from _0009 to _0010.
  qv::sim::GeneratorConfig base;
  qv::sim::CSimSession session(qv::sim::MakeScenario("long", 7), base);
  qv::sim::RecordLimits limits;
  limits.maxBytes = 10'600'000;
  qv::sim::RecordResult result;
  std::string error;
  ASSERT_TRUE(qv::sim::WriteScenarioRecord(dir + "/whole.bin", session, limits, result, error)) << error;
  const std::string frames = ReadFile(dir + "/whole.bin").substr(64);
  ASSERT_EQ(qv::test::WriteCaptureSeries(dir, "Cap", frames).size(), 11u);
  ASSERT_TRUE(fs::exists(dir + "/Cap_0011.plc"));

  CStitchModel m;
  m.folder = dir;
  m.Open();
  m.SetStitchSelected(static_cast<int>(m.stitchItems.size()) - 1, true);
  ASSERT_EQ(m.stitchItems.size(), 10u);
  ASSERT_EQ(Name(m.outputPath), "Stitched_Cap_0001-0011.plc");
  ASSERT_TRUE(m.StartStitching());
  ASSERT_EQ(RunToEnd(m).messageBox, "Stitch Files Completed.");

  // The joined file decodes exactly as the unbroken capture did, times included: the header blocks that
  // recur inside it change nothing.
  const auto whole = Messages(m.outputPath, true);
  EXPECT_GT(whole.size(), 500u);
  EXPECT_EQ(whole, Messages(dir + "/whole.bin", true));

  // Decoded one after another, the parts give the same messages in the same order, except around a file
  // boundary: a message cut in two there is whole only in the joined file (a part shows at most a piece
  // with a failed CRC).
  std::vector<std::string> parts;
  for (const std::string& in : m.SelectedInputs()) {
    for (const std::string& msg : Messages(in)) {
      if (msg.find("+", msg.size() - 3) != std::string::npos) parts.push_back(msg);
    }
  }
  const auto untimed = Messages(m.outputPath);
  size_t j = 0;
  for (size_t i = 0; i < untimed.size() && j < parts.size(); ++i) {
    if (untimed[i] == parts[j]) ++j;
  }
  EXPECT_EQ(j, parts.size()) << "message " << j << " of the parts is missing from the joined file";
  EXPECT_LE(untimed.size(), parts.size() + 3 * (m.SelectedInputs().size() - 1));
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace

// The record-file check before an open: what is refused and with which words, what opens with a notice.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/capture/pl_doc.h"
#include "core/capture/record_file_check.h"
#include "core/sim/sim_scenario.h"
#include "core/util/strfmt.h"
#include "test_frames.h"

namespace {

namespace fs = std::filesystem;
using Verdict = qv::RecordFileCheck::Verdict;

class RecordCheck : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("qv_recordcheck_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }
  // A synthesized capture's bytes (header block first), with the number of messages it holds.
  std::string SimCapture(uint64_t& messages) const {
    qv::sim::RecordResult result;
    std::string error;
    EXPECT_TRUE(qv::sim::WriteScenarioRecord(Path("sim.bin"), "negotiate", 11, {}, result, error)) << error;
    std::ifstream in(Path("sim.bin"), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    messages = result.messages;
    return ss.str();
  }
};

std::string Bytes(const std::vector<qvtest::Frame>& frames) {
  std::string s;
  for (const auto& f : frames) s.append(reinterpret_cast<const char*>(f.data()), f.size());
  return s;
}

std::string Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  if (static_cast<uint8_t>(s[0]) == 0xF0 && static_cast<uint8_t>(s[1]) == 0xFF) s[0] = 0;
  return s;
}

}  // namespace

TEST_F(RecordCheck, RefusalTexts) {
  uint64_t messages = 0;
  const std::string sim = SimCapture(messages);
  const std::string header = Bytes({qvtest::TagBlock({}, false)});
  const std::string trailer =
      Bytes({qvtest::TagBlock({{qv::kTagTimeOrigin, qvtest::U64(5)}, {qv::kTagClearMarkers, {}}})});
  std::string text;
  while (text.size() < 4000)
    text += "Quorvane notes: the charger offers 20 V at 3 A after the first request.\n";
  text.resize(64 * 60);  // whole frames, as a cut of a capture would be: refused for its frames all the same
  const std::string sampleFirst = Bytes({qvtest::SampleFrame({{0, 5000, 0}})});
  struct Case {
    const char* name;
    std::string bytes;
    Verdict verdict;
    const char* reason;
  } cases[] = {
      {"text", text, Verdict::NotRecordFile,
       "Not a record file: it does not begin with a record-file header block"},
      {"random", Random(100'000, 1), Verdict::NotRecordFile,
       "Not a record file: it does not begin with a record-file header block"},
      {"empty", "", Verdict::NoCapture, "The file is empty; it holds no capture"},
      {"header only", header, Verdict::NoCapture,
       "The file holds no capture: no probe frame follows its header block"},
      {"header and trailers", header + trailer + trailer, Verdict::NoCapture,
       "The file holds no capture: no probe frame follows its header block"},
      {"torn header", header.substr(0, 30), Verdict::NoCapture,
       "The file holds no capture: it ends inside its header block"},
      {"header, then random", header + Random(64 * 1000, 2), Verdict::NotRecordFile,
       "Not a record file: only "},
      // Without a header block only whole probe frames pass (a record export): a first frame that happens to
      // look like a sample frame is not enough.
      {"sample frame, then random", sampleFirst + Random(64 * 1000, 3), Verdict::NotRecordFile,
       "Not a record file: it does not begin with a record-file header block"},
      {"headerless, torn", sim.substr(64, sim.size() - 64 - 20), Verdict::NotRecordFile,
       "Not a record file: it does not begin with a record-file header block"},
      {"capture", sim, Verdict::Ok, ""},
      {"capture cut short", sim.substr(0, sim.size() - 20), Verdict::Ok, ""},
      {"capture without its header (an export)", sim.substr(64), Verdict::Ok, ""},
  };
  for (const auto& c : cases) {
    const qv::RecordFileCheck r = qv::CheckRecordFile(Write("f.plc", c.bytes));
    EXPECT_EQ(r.verdict, c.verdict) << c.name << ": " << r.reason;
    EXPECT_EQ(r.reason.rfind(c.reason, 0), 0u) << c.name << ": " << r.reason;
    EXPECT_EQ(r.ContentRefused(), c.verdict != Verdict::Ok) << c.name;
  }
}

TEST_F(RecordCheck, PathsThatAreNoFilesAreRefusedWithoutBlocking) {
  // A FIFO without a writer would block a plain open for ever; a device is never read.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_directory(Path("folder"));
  struct Case {
    std::string path;
    Verdict verdict;
    const char* reason;
  } cases[] = {
      {Path("fifo"), Verdict::NotAFile, "Is a pipe or FIFO, not a file"},
      {Path("folder"), Verdict::NotAFile, "Is a directory"},
      {"/dev/null", Verdict::NotAFile, "Is a device, not a file"},
      {Path("none.plc"), Verdict::Unreadable, "No such file or directory"},
  };
  for (const auto& c : cases) {
    const qv::RecordFileCheck r = qv::CheckRecordFile(c.path);
    EXPECT_EQ(r.verdict, c.verdict) << c.path;
    EXPECT_EQ(r.reason, c.reason) << c.path;
    EXPECT_FALSE(r.ContentRefused()) << c.path << ": forcing does not make it readable";
    const qv::RecordFileCheck pathOnly = qv::CheckRecordPath(c.path);  // the same verdict without reading
    EXPECT_EQ(pathOnly.verdict, c.verdict) << c.path;
    EXPECT_EQ(pathOnly.reason, c.reason) << c.path;
    CPLDoc doc;
    EXPECT_FALSE(doc.OpenDocument(c.path, true)) << c.path;
    EXPECT_EQ(doc.lastError, c.reason);
  }
}

TEST_F(RecordCheck, OpenRefusesForcesAndSaysWhenCutShort) {
  uint64_t messages = 0;
  const std::string sim = SimCapture(messages);
  ASSERT_GT(messages, 5u);
  CPLDoc doc;

  // Refused: nothing decoded, the reason kept; forced: decoded as it stands.
  const std::string junk = Write("junk.plc", Bytes({qvtest::TagBlock({}, false)}) + Random(64 * 100, 4));
  EXPECT_FALSE(doc.OpenDocument(junk));
  EXPECT_EQ(doc.openCheck.verdict, Verdict::NotRecordFile);
  EXPECT_EQ(doc.lastError, doc.openCheck.reason);
  EXPECT_EQ(doc.store.SampleCount(), 0);
  EXPECT_TRUE(doc.OpenDocument(junk, true));
  EXPECT_TRUE(doc.lastError.empty());

  // A whole capture opens without a word.
  ASSERT_TRUE(doc.OpenDocument(Write("whole.plc", sim)));
  EXPECT_FALSE(doc.openNotice.Any());
  const int64_t whole = doc.store.PacketCount();

  // Cut inside its last frame: everything before that frame, and the notice with the count and the offset.
  const uint64_t keep = sim.size() - 64 + 9;
  ASSERT_TRUE(doc.OpenDocument(Write("cut.plc", sim.substr(0, keep))));
  EXPECT_EQ(doc.openNotice.kind, qv::OpenNotice::Kind::CutShort);
  EXPECT_FALSE(doc.openNotice.Stopped());
  EXPECT_EQ(doc.openNotice.offset, sim.size() - 64);
  EXPECT_EQ(doc.openNotice.messages, static_cast<uint64_t>(doc.store.PacketCount()));
  EXPECT_GE(doc.store.PacketCount(), whole - 1);
  EXPECT_EQ(
      doc.openNotice.text,
      qv::Format("The file was cut short: it ends 9 bytes into a frame at offset %llu; the %lld messages "
                 "before that are shown",
                 static_cast<unsigned long long>(sim.size() - 64),
                 static_cast<long long>(doc.store.PacketCount())));

  // The next open starts without the old notice.
  ASSERT_TRUE(doc.OpenDocument(Path("whole.plc")));
  EXPECT_FALSE(doc.openNotice.Any());
}

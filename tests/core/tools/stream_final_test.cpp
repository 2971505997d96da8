// What the decode pass calls final stays as it was: fed a record file a few frames at a time, every message
// before CDecodePass::FinalBefore() keeps its place in the list and its JSON to the end of the decode. Every
// simulated scenario, the golden captures, the hostile shapes and the shared real captures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/capture/frame_format.h"
#include "core/capture/pl_doc.h"
#include "core/sim/hostile_records.h"
#include "core/sim/sim_scenario.h"
#include "core/tools/message_json.h"

namespace {

namespace fs = std::filesystem;

// One message as it stood when it first became final: which object it was, its index in the
// store's list then, and its JSON then; the end of the decode compares against all three.
struct Written {
  const CCCPacket* packet;
  size_t position;
  std::string json;
};

// Decodes `path` in steps of `framesPerStep`, noting each message as it becomes final; returns how many were
// final before the end.
size_t CheckFinalMessagesStay(const std::string& path, uint64_t framesPerStep) {
  std::ifstream in(path, std::ios::binary);
  // The whole record file is read into memory at once and then fed to the pass a slice at a time.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CPLDoc doc;
  doc.pass.SetRecordFile(path);
  std::vector<Written> written;
  uint64_t lastFinal = 0;
  // Trailing bytes short of a whole frame are never fed.
  const uint64_t frames = bytes.size() / qv::kFrameSize;
  for (uint64_t f = 0; f < frames; f += framesPerStep) {
    // The last step may be short: 1000 frames in steps of 256 give steps at frames 0, 256 and 512,
    // and a last one at 768 of 232 frames.
    const uint64_t n = std::min(framesPerStep, frames - f);
    // The third argument is the byte offset in the file of the slice's first frame.
    doc.pass.DecodeFrames(bytes.data() + f * qv::kFrameSize, n, f * qv::kFrameSize);
    const uint64_t final = doc.pass.FinalBefore();
    // The final bound may stay or grow from step to step, never shrink.
    EXPECT_GE(final, lastFinal) << "at frame " << f;
    lastFinal = final;
    const auto& list = doc.store.Packets();
    // Noting resumes after the last message already noted and stops at the first one not yet
    // final, so a final message behind a pending one is noted in a later step.
    for (size_t i = written.size(); i < list.size() && CDecodePass::IsFinal(*list[i], final); ++i) {
      std::string json;
      qv::AppendMessageJson(json, *list[i]);
      written.push_back({list[i].get(), i, std::move(json)});
    }
  }
  const auto& list = doc.store.Packets();
  for (const Written& w : written) {
    // Checked by object identity as well as index: a message removed and rebuilt at the same place
    // still counts as moved. The loop breaks on the first move so that one shift does not report
    // every later message.
    if (w.position >= list.size() || list[w.position].get() != w.packet) {
      ADD_FAILURE() << "message " << w.position << " moved";
      break;
    }
    std::string json;
    qv::AppendMessageJson(json, *w.packet);
    // The JSON rebuilt once the decode has ended must match what was written when the message
    // became final.
    EXPECT_EQ(json, w.json) << "message " << w.position << " changed";
  }
  return written.size();
}

class TempFile {
 public:
  explicit TempFile(const std::string& name)
      : path((fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()) + ".plc")).string()) {}
  ~TempFile() { std::remove(path.c_str()); }
  const std::string path;
};

TEST(StreamFinal, EveryScenarioKeepsWhatWasFinal) {
  for (const std::string& name : qv::sim::ScenarioNames()) {
    SCOPED_TRACE(name);
    TempFile file("stream-" + name);
    qv::sim::RecordLimits limits;
    limits.maxBytes = 1 << 20;
    qv::sim::RecordResult result;
    std::string error;
    ASSERT_TRUE(qv::sim::WriteScenarioRecord(file.path, name, 1, limits, result, error)) << error;
    size_t total = 0;
    // One-frame steps stress every boundary; 256-frame steps check the coarse case, and the sum
    // must show at least one message that became final.
    for (uint64_t step : {1, 256}) total += CheckFinalMessagesStay(file.path, step);
    EXPECT_GT(total, 0u) << "nothing became final before the end";
  }
}

TEST(StreamFinal, CapturesAndHostileShapesKeepWhatWasFinal) {
  std::vector<std::string> files;
  for (const char* name : {"contract", "swap", "faults", "extended", "powers"})
    files.push_back((fs::path(QV_TEST_DATA_DIR) / ".." / "golden" / (std::string(name) + ".plc")).string());
  const fs::path shared = fs::path(QV_SHARED_DIR) / "captures";
  // The shared captures are optional; without that folder only the golden files and the hostile
  // shapes are checked.
  if (fs::is_directory(shared))
    for (const auto& e : fs::directory_iterator(shared))
      if (e.path().extension() == ".plc") files.push_back(e.path().string());
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    for (uint64_t step : {1, 64}) CheckFinalMessagesStay(f, step);
  }
  using qv::sim::HostileShape;
  for (HostileShape shape : {HostileShape::kFarApartBases, HostileShape::kFlippedStampBit,
                             HostileShape::kDenseShortRuns, HostileShape::kAmbiguousRuns}) {
    SCOPED_TRACE(static_cast<int>(shape));
    TempFile file("stream-hostile");
    ASSERT_TRUE(qv::sim::WriteHostileRecord(file.path, shape, 4000));
    for (uint64_t step : {1, 64}) CheckFinalMessagesStay(file.path, step);
  }
}

// A saved file's trailer names the time origin: a streaming reader has it from the first step on.
TEST(StreamFinal, ASavedTimeOriginHoldsFromTheFirstStep) {
  TempFile plain("stream-origin"), saved("stream-origin-saved");
  qv::sim::RecordLimits limits;
  limits.maxBytes = 3 << 20;
  qv::sim::RecordResult result;
  std::string error;
  ASSERT_TRUE(qv::sim::WriteScenarioRecord(plain.path, "long", 1, limits, result, error)) << error;
  uint64_t origin = 0;
  {
    CPLDoc doc;
    ASSERT_TRUE(doc.OpenDocument(plain.path));
    ASSERT_GT(doc.store.PacketCount(), 10);
    // The sixth message's time serves as the origin, so it differs from where the file starts.
    origin = doc.store.PacketAt(5)->time;
    doc.SetTimeOrigin(static_cast<int64_t>(origin), false);
    ASSERT_TRUE(doc.SaveDocument(saved.path));
  }
  CPLDoc doc;
  std::vector<uint64_t> seen;
  // Notes the store's time origin each time the hook runs during the open.
  doc.pass.SetFiledHook([&](uint64_t) {
    seen.push_back(doc.store.TimeOrigin());
    return true;
  });
  ASSERT_TRUE(doc.OpenDocument(saved.path));
  EXPECT_EQ(doc.store.TimeOrigin(), origin);
  // More than one call is required, so the origin is seen over several steps of the open, not only
  // at its end.
  ASSERT_GT(seen.size(), 1u);
  for (uint64_t o : seen) EXPECT_EQ(o, origin);
}

}  // namespace

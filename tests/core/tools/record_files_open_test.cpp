// Every record file this program writes passes the record-file check and opens without a word: a capture
// series from the record writer, the stitched series, a record export (cut without a header block), and
// the real captures beside the checkout.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "core/capture/pl_doc.h"
#include "core/capture/record_file_check.h"
#include "core/sim/sim_scenario.h"
#include "core/tools/export_record.h"
#include "core/tools/stitch_model.h"
#include "export_fixture.h"
#include "series_fixture.h"

namespace {

namespace fs = std::filesystem;

void ExpectOpensQuietly(const std::string& path) {
  SCOPED_TRACE(path);
  const qv::RecordFileCheck check = qv::CheckRecordFile(path);
  EXPECT_TRUE(check.Ok()) << check.reason;
  CPLDoc doc;
  ASSERT_TRUE(doc.OpenDocument(path)) << doc.lastError;
  EXPECT_FALSE(doc.openNotice.Any()) << doc.openNotice.text;
  EXPECT_GT(doc.store.PacketCount(), 0);
}

}  // namespace

TEST(RecordFilesOpen, WrittenByTheWriterTheStitcherAndTheExporter) {
  const std::string dir = qv::test::TempDir("files_open");
  qv::sim::GeneratorConfig base;
  qv::sim::CSimSession session(qv::sim::MakeScenario("long", 3), base);
  qv::sim::RecordLimits limits;
  limits.maxBytes = 2'200'000;
  qv::sim::RecordResult result;
  std::string error;
  ASSERT_TRUE(qv::sim::WriteScenarioRecord(dir + "/whole.plc", session, limits, result, error)) << error;
  const std::string frames = qv::test::ReadFile(dir + "/whole.plc").substr(64);

  const std::vector<std::string> series = qv::test::WriteCaptureSeries(dir, "Cap", frames);
  ASSERT_GE(series.size(), 3u);

  std::atomic<bool> abort{false};
  std::atomic<int32_t> progress{0};
  ASSERT_TRUE(qv::StitchFiles(series, dir + "/stitched.plc", false, {abort, progress}, error)) << error;

  // A record export of the middle of the capture: frames only, no header block.
  CPLDoc source;
  ASSERT_TRUE(source.OpenDocument(dir + "/whole.plc"));
  const int64_t end = source.store.Samples().back().time;
  qv::ExportSignals signals{abort, progress};
  ASSERT_TRUE(qv::WriteRecordExport(source.store, dir + "/whole.plc", dir + "/cut.plc", end / 3, 2 * end / 3,
                                    signals, error))
      << error;
  ASSERT_NE(qv::test::ReadFile(dir + "/cut.plc").substr(0, 2), std::string("\xF0\xFF"));

  for (const std::string& path : series) ExpectOpensQuietly(path);
  ExpectOpensQuietly(dir + "/whole.plc");
  ExpectOpensQuietly(dir + "/stitched.plc");
  ExpectOpensQuietly(dir + "/cut.plc");
  fs::remove_all(dir);
}

TEST(RecordFilesOpen, TheSharedCaptures) {
  const fs::path folder = fs::path(QV_SHARED_DIR) / "captures";
  std::error_code ec;
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == ".plc") files.push_back(e.path().string());
  if (files.empty()) GTEST_SKIP() << "the shared captures are not beside this checkout";
  for (const std::string& path : files) ExpectOpensQuietly(path);
}

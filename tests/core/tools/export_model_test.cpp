/*
 * Tests the export dialog's logic without a window. First come the naming helpers that pick a
 * default output path, switch its extension and detect the source file. Then CExportModel runs
 * over a document built from the small capture, driven in the dialog's order: Prepare with the
 * document and an optional file-exists check, then InitDialog, then ResolveRange and
 * UpdateControlStates as choices change. After that, StartExport launches a worker and OnTimer is
 * polled until it reports. The worker shares exportInProgress, workerFinished, progress and failed
 * with the caller, and RequestAbort stops it.
 */
#include "core/tools/export_model.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "core/sim/sim_scenario.h"
#include "core/util/thread_start.h"
#include "export_fixture.h"

namespace {

using qv::test::ReadFile;

// The record's .plc ending is dropped whatever its case and any other ending is kept. Then _export
// and the type's extension are added, and a taken name gets " (1)", " (2)" and so on.
TEST(ExportNaming, DefaultPathAndNumbering) {
  struct Case {
    const char* record;
    int type;
    std::set<std::string> existing;
    const char* expected;
  } cases[] = {
      {"/d/capture.PLC", qv::kExportCsv, {}, "/d/capture_export.csv"},
      {"/d/capture.PLC", qv::kExportCsv, {"/d/capture_export.csv"}, "/d/capture_export (1).csv"},
      {"/d/capture.plc",
       qv::kExportPlc,
       {"/d/capture_export.plc", "/d/capture_export (1).plc"},
       "/d/capture_export (2).plc"},
      {"/d/run.data", qv::kExportCsv, {}, "/d/run.data_export.csv"},
  };
  for (const Case& c : cases) {
    // The exists check is injected, so names are tested without touching the disk.
    auto exists = [&](const std::string& p) { return c.existing.count(p) > 0; };
    EXPECT_EQ(qv::DefaultExportPath(c.record, c.type, exists), c.expected) << c.record;
  }
  // Every numbered name taken: the unnumbered one.
  EXPECT_EQ(qv::DefaultExportPath("/d/a.plc", qv::kExportCsv, [](const std::string&) { return true; }),
            "/d/a_export.csv");
}

// A .csv or .plc ending in any case is replaced. Any other name keeps its ending and gets the new
// one added after it.
TEST(ExportNaming, ExtensionFollowsTheType) {
  struct Case {
    const char* path;
    int type;
    const char* expected;
  } cases[] = {
      {"x_export.csv", qv::kExportPlc, "x_export.plc"},
      {"x_export.CSV", qv::kExportPlc, "x_export.plc"},
      {"mine", qv::kExportPlc, "mine.plc"},
      {"mine.plc", qv::kExportPlc, "mine.plc"},
      {"x_export.plc", qv::kExportCsv, "x_export.csv"},
      {"a.txt", qv::kExportCsv, "a.txt.csv"},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::SwitchExportExtension(c.path, c.type), c.expected) << c.path;
}

// Paths are compared as files: a ./ step and a symlink both resolve to the same file. A missing
// path does not match an existing one.
TEST(ExportNaming, SameFileGuard) {
  std::string dir = qv::test::TempDir("same");
  qv::test::WriteFile(dir + "/a.plc", "x");
  std::filesystem::create_symlink(dir + "/a.plc", dir + "/link.plc");
  EXPECT_TRUE(qv::IsSameFile(dir + "/a.plc", dir + "/./a.plc"));
  EXPECT_TRUE(qv::IsSameFile(dir + "/link.plc", dir + "/a.plc"));
  EXPECT_FALSE(qv::IsSameFile(dir + "/b.plc", dir + "/a.plc"));
  EXPECT_FALSE(qv::IsSameFile(dir + "/a_export.plc", dir + "/a.plc"));
}

// A document over the small capture, with markers A and B and a graph that has markers O and X.
struct DocFixture {
  CPLDoc doc;
  explicit DocFixture(const std::string& recordPath = "/nonexistent/capture.PLC") {
    qv::test::BuildSmallCapture(doc.store);
    doc.pass.SetRecordFile(recordPath);
    // Packet 2 is the Hard Reset at 21000 µs, which is 20000 after the 1000 µs origin.
    doc.store.SetMarkerA(doc.store.Packets()[2].get());  // display 20000
    doc.store.SetMarkerB(doc.store.Packets()[0].get());  // display 0
    doc.graphMarkers = [](uint64_t& o, uint64_t& x) {
      o = 20000;
      // X is -5 µs carried in the unsigned out parameter. The marker list shows it as a negative
      // time and sorts it first.
      x = static_cast<uint64_t>(int64_t{-5});
      return true;
    };
  }
};

TEST(ExportModel, PrepareAndOpening) {
  DocFixture f;
  CExportModel m;
  // Only the unnumbered default name exists, so the first numbered name is chosen.
  m.Prepare(&f.doc, [](const std::string& p) { return p == "/nonexistent/capture_export.csv"; });
  EXPECT_EQ(m.outputPath, "/nonexistent/capture_export (1).csv");
  ASSERT_EQ(m.markers.size(), 4u);
  // X (-5), B (0), then O entered after A at the same time stands first.
  EXPECT_EQ(m.MarkerText(0), "Marker X (- 0s   0ms   5us)");
  EXPECT_EQ(m.MarkerText(1), "Marker B (  0s   0ms   0us)");
  EXPECT_EQ(m.MarkerText(2), "Marker O (  0s  20ms   0us)");
  EXPECT_EQ(m.MarkerText(3), "Marker A (  0s  20ms   0us)");

  // Without automatic start, the range spans the first to the last sample, 0 to 30000. The packets
  // cover all four messages, and the marker choices take the first and the last marker.
  m.InitDialog(false);
  EXPECT_EQ(m.rangeStart, 0);
  EXPECT_EQ(m.rangeEnd, 30000);
  EXPECT_EQ(m.fromPacket, 0);
  EXPECT_EQ(m.toPacket, 3);
  EXPECT_EQ(m.fromMarkerIndex, 0);
  EXPECT_EQ(m.toMarkerIndex, 3);
  // Messages are present, so the items default to PD messages.
  EXPECT_EQ(m.exportItems, qv::kItemsPdMessages);

  CPLDoc samplesOnly;
  qv::test::AddSample(samplesOnly.store, 0, 5000, 0, 0, 0, 0, 0);
  CExportModel s;
  s.Prepare(&samplesOnly);
  s.InitDialog(false);
  // With samples only, the items fall back to voltage and current, and the empty marker list
  // leaves its index at -1.
  EXPECT_EQ(s.exportItems, qv::kItemsVoltageCurrent);
  EXPECT_TRUE(s.markers.empty());
  EXPECT_EQ(s.fromMarkerIndex, -1);
}

TEST(ExportModel, RangeResolution) {
  struct Case {
    const char* name;
    // Modes as used here: 0 is the capture top or end, 1 is a packet number and 2 is a marker
    // index. Times are the display times of the chosen packet or marker.
    int32_t fromMode, toMode, fromPacket, toPacket, fromMarker, toMarker;
    bool valid;
    int64_t start, end;
    // This is toPacket after resolution. An end past the list is corrected to the last message, so
    // 99 becomes 3 and the range ends at 24000.
    int32_t toPacketAfter;
  } cases[] = {
      {"top to end", 0, 0, 0, 0, -1, -1, true, 0, 30000, 0},
      {"packet numbers, the end corrected to the last message", 1, 1, 1, 99, -1, -1, true, 14000, 24000, 3},
      {"from a packet number past the list", 1, 0, 4, 0, -1, -1, false, 0, 0, 0},
      {"negative packet number", 1, 0, -1, 0, -1, -1, false, 0, 0, 0},
      {"markers", 2, 2, 0, 0, 1, 2, true, 0, 20000, 0},
      {"marker list without a selection", 2, 0, 0, 0, -1, -1, false, 0, 0, 0},
      {"end before start", 2, 2, 0, 0, 3, 0, false, 0, 0, 0},
      {"from marker to a packet", 2, 1, 0, 1, 0, -1, true, -5, 14000, 1},
  };
  for (const Case& c : cases) {
    DocFixture f;
    CExportModel m;
    m.Prepare(&f.doc);
    m.rangeStart = m.rangeEnd = 777;  // an invalid range leaves these alone
    m.fromMode = c.fromMode;
    m.toMode = c.toMode;
    m.fromPacket = c.fromPacket;
    m.toPacket = c.toPacket;
    m.fromMarkerIndex = c.fromMarker;
    m.toMarkerIndex = c.toMarker;
    EXPECT_EQ(m.ResolveRange(), c.valid) << c.name;
    EXPECT_EQ(m.rangeStart, c.valid ? c.start : 777) << c.name;
    EXPECT_EQ(m.rangeEnd, c.valid ? c.end : 777) << c.name;
    EXPECT_EQ(m.toPacket, c.toPacketAfter) << c.name;
    // The export button follows the range's validity.
    EXPECT_EQ(m.UpdateControlStates().exportButton, c.valid) << c.name;
  }
  // Capture Top and Capture End need samples, even when there are messages.
  CPLDoc messagesOnly;
  qv::test::AddMessage(messagesOnly.store, 100, 0, qv::kTypeSop, {0x41, 0x00});
  CExportModel m;
  m.Prepare(&messagesOnly);
  // Top and end modes need samples, so a document with one message and no samples fails to
  // resolve.
  EXPECT_FALSE(m.ResolveRange());
  m.fromMode = m.toMode = 1;
  // Packet-number modes resolve from the message alone.
  EXPECT_TRUE(m.ResolveRange());
}

TEST(ExportModel, ControlStates) {
  DocFixture f;
  CExportModel m;
  m.Prepare(&f.doc);
  m.InitDialog(false);

  qv::ExportControlStates s = m.UpdateControlStates();
  // After InitDialog with messages present, the file, export, both type and from-packet-number
  // choices are enabled, and abort is not.
  EXPECT_TRUE(s.fileButton && s.exportButton && s.typeCsv && s.typePlc && s.fromPacketNumber);
  EXPECT_FALSE(s.abortButton);
  EXPECT_TRUE(s.itemsPdMessages && s.itemsVoltageCurrent && s.itemsBoth && s.visibleColumnsOnly);
  EXPECT_FALSE(s.valueBoxes) << "PD Messages: the value boxes are disabled (yet still decide the values)";
  EXPECT_FALSE(s.fromPacketEdit || s.fromMarkerList);

  m.exportItems = qv::kItemsVoltageCurrent;
  m.fromMode = CExportModel::kFromPacketNumber;
  m.toMode = CExportModel::kToMarker;
  s = m.UpdateControlStates();
  // An edit box or marker list is enabled only when its mode is chosen. Visible-columns-only
  // applies to messages, so it is disabled for voltage and current.
  EXPECT_TRUE(s.valueBoxes && s.fromPacketEdit && s.toMarkerList);
  EXPECT_FALSE(s.visibleColumnsOnly || s.toPacketEdit);

  // Switching to PLC also changes the output extension and disables every item and value control.
  m.SetExportType(qv::kExportPlc);
  EXPECT_EQ(m.outputPath, "/nonexistent/capture_export.plc");
  s = m.UpdateControlStates();
  EXPECT_FALSE(s.itemsPdMessages || s.itemsVoltageCurrent || s.itemsBoth || s.visibleColumnsOnly ||
               s.valueBoxes);

  // An empty output path disables export even when the range is valid.
  m.outputPath.clear();
  EXPECT_FALSE(m.UpdateControlStates().exportButton);

  CPLDoc samplesOnly;
  qv::test::AddSample(samplesOnly.store, 0, 5000, 0, 0, 0, 0, 0);
  CExportModel v;
  v.Prepare(&samplesOnly);
  v.InitDialog(false);
  s = v.UpdateControlStates();
  // Without messages, the message items and the packet-number choices are disabled.
  EXPECT_FALSE(s.itemsPdMessages || s.itemsBoth || s.fromPacketNumber || s.toPacketNumber ||
               s.visibleColumnsOnly);
  EXPECT_TRUE(s.itemsVoltageCurrent && s.valueBoxes && s.exportButton);
}

// Polls like the dialog's timer until the worker has reported.
qv::ExportTimerReport PollUntilFinished(CExportModel& m) {
  // Up to 2000 polls 5 ms apart, about ten seconds, before the test gives up and returns an empty
  // report.
  for (int i = 0; i < 2000; ++i) {
    qv::ExportTimerReport r = m.OnTimer();
    if (r.finished) return r;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ADD_FAILURE() << "the worker did not finish";
  return {};
}

TEST(ExportModel, WorkerOutcomes) {
  std::string dir = qv::test::TempDir("worker");
  const std::string source = dir + "/capture.plc";
  // The source has known bytes, and the default output is placed beside it. Its content is checked
  // again after the refused exports.
  qv::test::WriteFile(source, std::string(64 * 40, '\x5a'));

  {  // Success: "Export Completed." and the dialog closes.
    DocFixture f(source);
    CExportModel m;
    m.Prepare(&f.doc);
    m.InitDialog(false);
    EXPECT_EQ(m.outputPath, dir + "/capture_export.csv");
    ASSERT_TRUE(m.StartExport());
    EXPECT_TRUE(m.exportInProgress.load());
    // A second start is refused while the worker is running.
    EXPECT_FALSE(m.StartExport()) << "one worker at a time";
    while (!m.workerFinished.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(m.StartExport()) << "a finished export is reported before the next one starts";
    qv::ExportTimerReport r = PollUntilFinished(m);
    EXPECT_EQ(r.messageBox, "Export Completed.");
    EXPECT_TRUE(r.closeDialog);
    EXPECT_EQ(r.statusText, "Export Completed.");
    EXPECT_FALSE(m.exportInProgress.load());
    // PD messages is the default, so the file holds the header plus the four messages.
    EXPECT_EQ(qv::test::ParseCsv(ReadFile(m.outputPath)).size(), 5u);
  }
  {  // An output that cannot be created: "Export Aborted.", the status line cleared, the dialog stays.
    DocFixture f(source);
    CExportModel m;
    m.Prepare(&f.doc);
    m.InitDialog(false);
    m.outputPath = dir + "/missing/out.csv";
    ASSERT_TRUE(m.StartExport());
    qv::ExportTimerReport r = PollUntilFinished(m);
    EXPECT_EQ(r.messageBox, "Export Aborted.");
    EXPECT_FALSE(r.closeDialog);
    // A failure clears the status line, keeps the dialog open and leaves the cause in
    // failureReason.
    EXPECT_EQ(r.statusText, "");
    EXPECT_NE(m.failureReason.find("cannot create"), std::string::npos) << m.failureReason;
  }
  for (int type : {qv::kExportPlc, qv::kExportCsv}) {  // The source itself as the output: refused, intact.
    DocFixture f(source);
    CExportModel m;
    m.Prepare(&f.doc);
    m.InitDialog(false);
    m.exportType = type;
    // The ./ step makes the path differ as text but resolve to the source, and this is refused for
    // both types.
    m.outputPath = dir + "/./capture.plc";
    ASSERT_TRUE(m.StartExport());
    EXPECT_EQ(PollUntilFinished(m).messageBox, "Export Aborted.");
    EXPECT_NE(m.failureReason.find("record file being exported"), std::string::npos) << m.failureReason;
    EXPECT_EQ(ReadFile(source), std::string(64 * 40, '\x5a'));
  }
  {  // Automatic: starts at once with "Both", closes without a message.
    DocFixture f(source);
    CExportModel m;
    m.Prepare(&f.doc);
    // Automatic start chooses both items and launches the worker inside InitDialog, with no
    // message box at the end.
    m.InitDialog(true);
    EXPECT_EQ(m.exportItems, qv::kItemsBoth);
    ASSERT_TRUE(m.exportInProgress.load());
    qv::ExportTimerReport r = PollUntilFinished(m);
    EXPECT_TRUE(r.closeDialog);
    EXPECT_EQ(r.messageBox, "");
    // The header, four messages and four samples.
    EXPECT_EQ(qv::test::ParseCsv(ReadFile(m.outputPath)).size(), 9u);
  }
}

TEST(ExportModel, AnAbortLeavesNoFileUnderTheOutputName) {
  std::string dir = qv::test::TempDir("abort");
  // The partial name is the output name plus .part, with a number added when a file of that name
  // exists.
  EXPECT_EQ(qv::PartialExportPath(dir + "/a.csv"), dir + "/a.csv.part");
  EXPECT_EQ(qv::PartialExportPath("/d/a.csv", [](const std::string& p) { return p == "/d/a.csv.part"; }),
            "/d/a.csv.part1");

  CPLDoc doc;
  doc.pass.SetRecordFile(dir + "/big.plc");
  // Many samples keep the worker busy long enough to be caught midway.
  for (uint64_t t = 0; t < 400000; ++t) qv::test::AddSample(doc.store, t * 10, 5000, 100, 0, 0, 0, 0);
  const std::string out = dir + "/big_export.csv";
  // This existing output must survive an aborted run.
  qv::test::WriteFile(out, "an earlier export");
  const std::string partial = out + ".part";

  CExportModel m;
  m.Prepare(&doc, [](const std::string&) { return false; });
  m.InitDialog(false);
  ASSERT_EQ(m.outputPath, out);
  ASSERT_TRUE(m.StartExport());
  // Midway: the worker has written rows into the partial file, and the output name still holds the old file.
  while (m.progress.load() < 5 && !m.workerFinished.load()) std::this_thread::yield();
  {
    std::lock_guard<std::recursive_mutex> hold(doc.store.Lock());  // the worker waits for its next batch
    ASSERT_FALSE(m.workerFinished.load()) << "the export ended before it could be aborted";
    EXPECT_GT(std::filesystem::file_size(partial), 0u);
    EXPECT_EQ(ReadFile(out), "an earlier export");
    // The abort is requested while the lock keeps the worker waiting between batches.
    m.RequestAbort();
  }
  qv::ExportTimerReport r = PollUntilFinished(m);
  EXPECT_EQ(r.messageBox, "Export Aborted.");
  EXPECT_EQ(m.failureReason, "aborted");
  EXPECT_EQ(ReadFile(out), "an earlier export");
  // An abort deletes the partial file and leaves the previous output untouched.
  EXPECT_FALSE(std::filesystem::exists(partial));

  // Run again to the end: the output is replaced whole, and no partial file is left.
  ASSERT_TRUE(m.StartExport());
  EXPECT_EQ(PollUntilFinished(m).messageBox, "Export Completed.");
  // One header row plus the 400000 samples.
  EXPECT_EQ(qv::test::ParseCsv(ReadFile(out)).size(), 400001u);
  EXPECT_FALSE(std::filesystem::exists(partial));
}

// A worker thread that cannot start (injected, as at a process's thread limit): the export fails at once
// with the reason and writes nothing; the decode's read-ahead helper is left out and the file decodes whole.
TEST(ExportModel, AThreadThatCannotStartFailsTheExportCleanly) {
  std::string dir = qv::test::TempDir("nothread");
  CPLDoc doc;
  doc.pass.SetRecordFile(dir + "/small.plc");
  for (uint64_t t = 0; t < 100; ++t) qv::test::AddSample(doc.store, t * 10, 5000, 100, 0, 0, 0, 0);
  CExportModel m;
  m.Prepare(&doc, [](const std::string&) { return false; });
  m.InitDialog(false);
  // While the hook returns true, thread starts are refused. It is cleared before any assertion, so
  // a failing check cannot leave later code without threads.
  qv::gRefuseThreadStart = [] { return true; };
  const bool started = m.StartExport();
  qv::gRefuseThreadStart = nullptr;
  EXPECT_FALSE(started);
  EXPECT_TRUE(m.failed.load());
  EXPECT_NE(m.failureReason.find("worker thread could not start"), std::string::npos) << m.failureReason;
  EXPECT_FALSE(m.exportInProgress.load());
  // Neither the output nor its partial file is created.
  EXPECT_FALSE(std::filesystem::exists(m.outputPath));
  EXPECT_FALSE(std::filesystem::exists(m.outputPath + ".part"));
  // The next start, with threads, runs as usual.
  ASSERT_TRUE(m.StartExport());
  EXPECT_EQ(PollUntilFinished(m).messageBox, "Export Completed.");

  const std::string source = dir + "/capture.plc";
  {
    // A simulated record limited to 300000 µs is written to disk so it can be decoded both ways.
    qv::sim::CSimSession session(qv::sim::MakeScenario("stress", 3));
    qv::sim::RecordLimits limits;
    limits.durationUs = 300000;
    qv::sim::RecordResult result;
    std::string error;
    ASSERT_TRUE(qv::sim::WriteScenarioRecord(source, session, limits, result, error)) << error;
  }
  CPLDoc threaded;
  // The reference open, with threads allowed.
  ASSERT_TRUE(threaded.OpenDocument(source));
  qv::gRefuseThreadStart = [] { return true; };
  CPLDoc alone;
  const bool opened = alone.OpenDocument(source);
  qv::gRefuseThreadStart = nullptr;
  ASSERT_TRUE(opened);
  // Opening without the helper raises no notice and yields the same packet and sample counts as
  // the reference.
  EXPECT_FALSE(alone.openNotice.Any());
  EXPECT_EQ(alone.store.PacketCount(), threaded.store.PacketCount());
  EXPECT_EQ(alone.store.SampleCount(), threaded.store.SampleCount());
}

}  // namespace

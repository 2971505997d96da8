/*
 * Checks WriteCsvExport on the small capture from the fixture. It covers a whole-table comparison
 * with a stored expected file, the header and row shapes produced by the item, value, column and
 * range options, the sign flip of reverse current, and the reported failures. Every run goes
 * through RunExport, which reads the written file back. Expected timestamps are display times, the
 * capture time minus the 1000 µs origin: messages read 0, 14000, 20000 and 24000, samples 0,
 * 10000, 20000 and 30000.
 */
#include "core/tools/export_csv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/pd/idle_time.h"
#include "export_fixture.h"

namespace {

using qv::test::ParseCsv;
using qv::test::ReadFile;

// The expected table small_capture_both.csv is read from this folder, which the build supplies.
const std::string kDataDir = QV_TEST_DATA_DIR;

// The list as a user might have set it up: a few columns shown, the ASCII bytes before the hex bytes, and
// two reading columns shown (the table leaves those to the value fields).
qv::ColumnTable GoldenColumns() {
  qv::ColumnTable t = qv::GetDefaultColumnTable();
  // Every column is hidden first, so only the listed ids appear in the export.
  for (auto& c : t) c.shown = 0;
  for (int id : {0, 1, 2, 4, 6, 7, 11, 23, 26, 35, 36, 37}) t[static_cast<size_t>(id)].shown = 1;
  // Swapping the two order values exchanges the places of columns 35 and 36 and leaves every other
  // column's order as it was.
  std::swap(t[35].order, t[36].order);
  return t;
}

// The file's text is kept even when the export fails, beside the writer's result and its error
// message.
struct Export {
  std::string text;
  bool ok = false;
  std::string error;
};

// Each call gets a fresh abort flag and progress counter and writes out.csv in the given folder,
// so calls that share a folder overwrite each other's output.
Export RunExport(const CCaptureStore& store, const qv::CsvExportOptions& o, const std::string& dir) {
  std::atomic<bool> abort{false};
  std::atomic<int32_t> progress{0};
  qv::ExportSignals sig{abort, progress};
  Export e;
  std::string path = dir + "/out.csv";
  e.ok = qv::WriteCsvExport(store, path, o, sig, e.error);
  e.text = ReadFile(path);
  return e;
}

TEST(CsvExport, BothItemsMatchTheExpectedTableCellByCell) {
  CCaptureStore store;
  qv::test::BuildSmallCapture(store);
  // Idle times are filled before the export so that the idle-time cells have values to match the
  // expected table.
  qv::FillIdleTimes(store);
  qv::CsvExportOptions o;
  o.items = qv::kItemsBoth;
  o.columns = GoldenColumns();
  o.rangeStart = 0;
  o.rangeEnd = 30000;
  Export e = RunExport(store, o, qv::test::TempDir("golden"));
  ASSERT_TRUE(e.ok) << e.error;

  bool crlf = false;
  auto got = ParseCsv(e.text, &crlf);
  auto want = ParseCsv(ReadFile(kDataDir + "/small_capture_both.csv"));
  EXPECT_TRUE(crlf) << "every line ends in CR LF";
  ASSERT_FALSE(want.empty());
  // The loop runs to the longer of the two tables, so each missing or extra row is reported
  // without stopping the cell comparison.
  for (size_t r = 0; r < std::max(got.size(), want.size()); ++r) {
    if (r >= got.size()) {
      ADD_FAILURE() << "missing row " << r;
      continue;
    }
    if (r >= want.size()) {
      ADD_FAILURE() << "extra row " << r << " starting " << got[r][0];
      continue;
    }
    EXPECT_EQ(got[r].size(), want[r].size()) << "row " << r;
    for (size_t c = 0; c < std::min(got[r].size(), want[r].size()); ++c)
      EXPECT_EQ(got[r][c], want[r][c]) << "row " << r << " column " << c << " (" << want[0][c] << ")";
  }
  // The quote inside the ASCII bytes is doubled in the file, so every line splits into whole cells.
  EXPECT_NE(e.text.find(",\"...\"\".,\","), std::string::npos);
}

TEST(CsvExport, OptionsShapeHeaderAndRows) {
  CCaptureStore store;
  qv::test::BuildSmallCapture(store);
  std::string dir = qv::test::TempDir("options");
  struct Case {
    const char* name;
    void (*set)(qv::CsvExportOptions&);
    std::vector<std::string> header;
    // Together with the header row these give the expected row count: two times mean three parsed
    // rows.
    std::vector<std::string> firstTimes;  // first cell of each row
    std::vector<size_t> rowLengths;
  } cases[] = {
      {"messages only, default visible columns",
       [](qv::CsvExportOptions&) {},
       {"Timestamp[us]", "VBUS Voltage[V]", "VBUS Current[A]", "VBUS Wattage[W]", "CC1 Voltage[V]",
        "CC1 Current[A]", "CC2 Voltage[V]", "CC2 Current[A]", "#", "Timestamp", "CH", "OS", "Power", "Data",
        "Cable Plug", "Type", "Mes ID", "Description"},
       {"0", "14000", "20000", "24000"},
       {18, 18, 18, 18}},
      {"message type hidden leaves it out of header and rows",
       [](qv::CsvExportOptions& o) { o.columns[qv::kColMessageType].shown = 0; },
       {"Timestamp[us]", "VBUS Voltage[V]", "VBUS Current[A]", "VBUS Wattage[W]", "CC1 Voltage[V]",
        "CC1 Current[A]", "CC2 Voltage[V]", "CC2 Current[A]", "#", "Timestamp", "CH", "OS", "Power", "Data",
        "Cable Plug", "Mes ID", "Description"},
       {"0", "14000", "20000", "24000"},
       {17, 17, 17, 17}},
      {"samples only, some values, range ends included",
       [](qv::CsvExportOptions& o) {
         o.items = qv::kItemsVoltageCurrent;
         // The flags follow the header's value order, so only VBUS voltage, VBUS wattage and CC2
         // current are kept.
         o.values = {true, false, true, false, false, false, true};
         // Both range ends are included, so the samples at display 10000 and 20000 are the only
         // rows.
         o.rangeStart = 10000;
         o.rangeEnd = 20000;
       },
       {"Timestamp[us]", "VBUS Voltage[V]", "VBUS Wattage[W]", "CC2 Current[A]"},
       {"10000", "20000"},
       {4, 4}},
      {"both, no values, all columns: rows of two lengths, message first at equal times",
       [](qv::CsvExportOptions& o) {
         o.items = qv::kItemsBoth;
         // With no values, a sample row carries only its timestamp, one cell. With all columns, a
         // message row has 33 cells.
         o.values.fill(false);
         o.visibleOnly = false;
         // The end keeps the loop's 30000. The rows are the message and the sample at 20000, the
         // message at 24000 and the sample at 30000.
         o.rangeStart = 20000;
       },
       {},
       {"20000", "20000", "24000", "30000"},
       {33, 1, 33, 1}},
  };
  for (const Case& c : cases) {
    qv::CsvExportOptions o;
    o.rangeStart = 0;
    o.rangeEnd = 30000;
    // Each case's changes are applied after the common range, so a case can override that range.
    c.set(o);
    Export e = RunExport(store, o, dir);
    ASSERT_TRUE(e.ok) << c.name << ": " << e.error;
    auto rows = ParseCsv(e.text);
    ASSERT_EQ(rows.size(), c.firstTimes.size() + 1) << c.name;
    if (!c.header.empty()) {
      EXPECT_EQ(rows[0], c.header) << c.name;
    }
    for (size_t r = 0; r < c.firstTimes.size(); ++r) {
      EXPECT_EQ(rows[r + 1][0], c.firstTimes[r]) << c.name << " row " << r;
      EXPECT_EQ(rows[r + 1].size(), c.rowLengths[r]) << c.name << " row " << r;
    }
  }
}

TEST(CsvExport, ReverseCurrentFlipsCurrentsAndWattageOnly) {
  CCaptureStore store;
  qv::test::BuildSmallCapture(store);
  qv::CsvExportOptions o;
  o.items = qv::kItemsBoth;
  o.rangeStart = o.rangeEnd = 10000;  // the sample at 11000 µs alone
  auto forward = ParseCsv(RunExport(store, o, qv::test::TempDir("rev")).text);
  o.reverseCurrent = true;
  auto reverse = ParseCsv(RunExport(store, o, qv::test::TempDir("rev")).text);
  ASSERT_EQ(forward.size(), 2u);
  ASSERT_EQ(reverse.size(), 2u);
  // The sample at 11000 µs in the forward direction: 5012 mV gives 5.01 and 1234 mA gives 1.234.
  // The wattage 5.012 × 1.234 = 6.1848 rounds to 6.185. CC1 reads 1.65 and -0.012, and CC2's 3 mV
  // reads 0.00.
  EXPECT_EQ(forward[1],
            (std::vector<std::string>{"10000", "5.01", "1.234", "6.185", "1.65", "-0.012", "0.00", "0.000"}));
  EXPECT_EQ(reverse[1][1], "5.01");
  EXPECT_EQ(reverse[1][2], "-1.234");
  EXPECT_EQ(reverse[1][3], "-6.185");
  EXPECT_EQ(reverse[1][4], "1.65");
  EXPECT_EQ(reverse[1][5], "0.012");
  EXPECT_EQ(reverse[1][7], "0.000") << "a zero current reads the same either way";
}

TEST(CsvExport, FailuresAreReported) {
  CCaptureStore store;
  qv::test::BuildSmallCapture(store);
  qv::CsvExportOptions o;
  o.rangeEnd = 30000;
  std::atomic<bool> abort{false};
  std::atomic<int32_t> progress{0};
  qv::ExportSignals sig{abort, progress};
  std::string error;
  std::string dir = qv::test::TempDir("fail");
  EXPECT_FALSE(qv::WriteCsvExport(store, dir + "/no/such/folder/x.csv", o, sig, error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
  // When the abort flag is set before the call, the writer returns false and the error is exactly
  // "aborted".
  abort = true;
  EXPECT_FALSE(qv::WriteCsvExport(store, dir + "/x.csv", o, sig, error));
  EXPECT_EQ(error, "aborted");
  // /dev/full opens but fails every write, so this check runs only where that device exists.
  if (std::filesystem::exists("/dev/full")) {
    abort = false;
    EXPECT_FALSE(qv::WriteCsvExport(store, "/dev/full", o, sig, error)) << "a full disk is not a success";
  }
}

}  // namespace

// The application settings: defaults, the limits rule, fallbacks for malformed values, load and save order.
#include "core/settings/app_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "core/settings/capture_limits.h"
#include "core/settings/graph_appearance.h"
#include "core/settings/memory_settings_backend.h"
#include "core/settings/settings_keys.h"

namespace {

namespace fs = std::filesystem;
using qv::AppSettings;

// A backend that logs every key it is asked for, in order.
class CLoggingBackend : public CMemorySettingsBackend {
 public:
  // Each read override logs the key before delegating, so a test can compare the exact sequence of
  // keys Load asks for, including keys that have no stored value.
  std::optional<int32_t> ReadInt(std::string_view key) const override {
    reads.emplace_back(key);
    return CMemorySettingsBackend::ReadInt(key);
  }
  std::optional<std::string> ReadString(std::string_view key) const override {
    reads.emplace_back(key);
    return CMemorySettingsBackend::ReadString(key);
  }
  std::optional<std::vector<uint8_t>> ReadBinary(std::string_view key) const override {
    reads.emplace_back(key);
    return CMemorySettingsBackend::ReadBinary(key);
  }
  // Writes are logged the same way. A test's own setup writes through backend also land here, so
  // tests that check writes either clear the log first or write nothing before Save.
  void WriteInt(std::string_view key, int32_t v) override {
    writes.emplace_back(key);
    CMemorySettingsBackend::WriteInt(key, v);
  }
  void WriteString(std::string_view key, std::string_view v) override {
    writes.emplace_back(key);
    CMemorySettingsBackend::WriteString(key, v);
  }
  void WriteBinary(std::string_view key, const std::vector<uint8_t>& v) override {
    writes.emplace_back(key);
    CMemorySettingsBackend::WriteBinary(key, v);
  }
  // mutable because the read overrides are const.
  mutable std::vector<std::string> reads;
  std::vector<std::string> writes;
};

// Column defaults where every field differs per column: shown alternates 0 and 1, width is 10 plus
// the id, and order runs backwards, so column 0 gets the last place, kColumnCount - 1. The orders
// form a permutation, and any stored value that replaces a default is easy to tell apart.
qv::ColumnTable TestColumnDefaults() {
  qv::ColumnTable t;
  for (int id = 0; id < qv::kColumnCount; ++id) t[id] = {id % 2, 10 + id, qv::kColumnCount - 1 - id};
  return t;
}

class AppSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer. Each test
    // gets its own empty folder, and the documents folder points inside it so the default record
    // folder is created there.
    std::string tmpl = (fs::temp_directory_path() / "qv-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    backend.documentsFolder = (dir / "Documents").string();
  }
  // Removes the whole folder tree, including the Documents/Quorvane folder that Load creates.
  void TearDown() override { fs::remove_all(dir); }

  // A fresh AppSettings loaded from the shared backend, so it sees whatever an earlier Save or
  // direct write stored.
  AppSettings Loaded() {
    AppSettings s;
    s.Load(backend, TestColumnDefaults());
    return s;
  }

  fs::path dir;
  CLoggingBackend backend;
};

TEST_F(AppSettingsTest, EmptyProfileGivesEveryDefault) {
  const AppSettings s = Loaded();
  EXPECT_EQ(s.layout, qv::LayoutBlock{});
  EXPECT_EQ(s.layout.windowWidth, 1200);
  // The default record folder is the documents folder plus "/Quorvane", and loading creates it.
  EXPECT_EQ(s.recordFileFolder, backend.documentsFolder + "/Quorvane");
  EXPECT_TRUE(fs::is_directory(s.recordFileFolder));
  EXPECT_EQ(s.recordFileCaption, "PDCapture");
  EXPECT_TRUE(s.launchDriverInstaller);
  EXPECT_EQ(s.recordMaxFileSizeMB, 100);
  EXPECT_EQ(s.recordVbusSamplingIntervalMS, 10);
  EXPECT_EQ(s.recordMaxPDPacketCount, 99999);
  EXPECT_EQ(s.recordMaxVbusInfoCount, 9999999);
  EXPECT_FALSE(s.recordDoNotAskAgain || s.recordAppendTimestamp || s.recordMultiCaptureFile ||
               s.recordCaptureFullStop || s.recordPDPacketAutoRemove || s.recordVbusInfoAutoRemove ||
               s.graphShowPlots || s.vbusCurrDirCfgDoNotAskAgain || s.vbusCurrDirReverse || s.decodeTolerant);
  EXPECT_TRUE(s.graphShowPDPackets && s.graphAutoScroll && s.pdMessageAutoScroll);
  EXPECT_EQ(s.ctrlViewHeight, 0);
  // All six calibration ratios default to 1000000.
  for (int32_t r : {s.calVbusVolRatio, s.calCC1VolRatio, s.calCC2VolRatio, s.calVbusCurrRatio,
                    s.calCC1CurrRatio, s.calCC2CurrRatio})
    EXPECT_EQ(r, 1000000);
  EXPECT_EQ(s.columns, TestColumnDefaults());
  EXPECT_EQ(s.graphFont, qv::DefaultGraphFont());
  EXPECT_EQ(s.probeUsbIds, qv::kDefaultProbeUsbIds);
}

TEST_F(AppSettingsTest, SavedSettingsComeBackExceptLimitsAndCalibration) {
  AppSettings s = Loaded();
  s.layout.windowWidth = 1500;
  s.layout.listFontValid = 1;
  s.layout.listFont.SetFaceName("Mono");
  s.recordFileFolder = (dir / "records").string();
  s.recordFileCaption = "Bench_7";
  s.launchDriverInstaller = false;
  s.recordMaxFileSizeMB = 9999;
  s.recordVbusSamplingIntervalMS = 0;
  s.recordMaxPDPacketCount = 500;
  s.recordMaxVbusInfoCount = 1000;
  s.recordDoNotAskAgain = s.recordAppendTimestamp = s.recordMultiCaptureFile = true;
  s.recordCaptureFullStop = s.recordPDPacketAutoRemove = s.recordVbusInfoAutoRemove = true;
  s.graphShowPlots = true;
  s.graphShowPDPackets = s.graphAutoScroll = s.pdMessageAutoScroll = false;
  s.ctrlViewHeight = 240;
  s.vbusCurrDirCfgDoNotAskAgain = s.vbusCurrDirReverse = true;
  s.decodeTolerant = true;
  s.calVbusVolRatio = 999000;  // changed in memory; never written
  std::swap(s.columns[0], s.columns[5]);
  s.columns[3].width = 333;
  s.graphFont.height = -30;
  s.probeUsbIds = "1d50:6089,1209:0001";
  ASSERT_TRUE(s.Save(backend));

  EXPECT_FALSE(backend.values.contains(qv::keys::kCalVbusVolRatio));
  AppSettings back = Loaded();
  EXPECT_EQ(back.recordMaxPDPacketCount, 99999);  // a stored limit has no effect after a restart
  EXPECT_EQ(back.recordMaxVbusInfoCount, 9999999);
  EXPECT_EQ(back.calVbusVolRatio, 1000000);
  // Limits and calibration are set back to the values in s, so the comparisons below and the two
  // saves check only what should round-trip.
  back.recordMaxPDPacketCount = 500;
  back.recordMaxVbusInfoCount = 1000;
  back.calVbusVolRatio = 999000;
  EXPECT_EQ(back.layout, s.layout);
  EXPECT_EQ(back.columns, s.columns);
  EXPECT_EQ(back.graphFont, s.graphFont);
  EXPECT_EQ(back.recordFileFolder, s.recordFileFolder);
  EXPECT_EQ(back.recordFileCaption, s.recordFileCaption);
  EXPECT_EQ(back.probeUsbIds, s.probeUsbIds);
  // Every scalar, compared in one go by saving both again.
  CMemorySettingsBackend a, b;
  s.Save(a);
  back.Save(b);
  // Equal maps mean that every key Save writes, the limits included, holds the same value for
  // both.
  EXPECT_EQ(a.values, b.values);
}

TEST_F(AppSettingsTest, CalibrationRatiosAreReadButNeverWritten) {
  // A stored ratio other than the default is taken as it is.
  backend.WriteInt(qv::keys::kCalCC2CurrRatio, 1002000);
  backend.WriteInt(qv::keys::kCalVbusCurrRatio, -5);
  const AppSettings s = Loaded();
  EXPECT_EQ(s.calCC2CurrRatio, 1002000);
  EXPECT_EQ(s.calVbusCurrRatio, 0);  // clamped: a ratio is never negative
  EXPECT_EQ(s.calCC1VolRatio, 1000000);
  // Clearing the log drops the two setup writes, so only the writes made by Save are checked.
  backend.writes.clear();
  s.Save(backend);
  // rfind with position 0 tests for a prefix, so no key that Save writes may start with "Cal".
  for (const std::string& key : backend.writes) EXPECT_NE(key.rfind("Cal", 0), 0u) << key;
}

TEST_F(AppSettingsTest, LoadAndSaveFollowTheirOrder) {
  const std::vector<std::string> table = {"LaunchDriverInstaller",
                                          "RecordMaxFileSizeMB",
                                          "RecordVbusSamplingIntervalMS",
                                          "RecordDoNotAskAgain",
                                          "RecordAppendTimestamp",
                                          "RecordMultiCaptureFile",
                                          "RecordCaptureFullStop",
                                          "RecordPDPacketAutoRemove",
                                          "RecordVbusInfoAutoRemove",
                                          "GraphShowPlots",
                                          "GraphShowPDPackets",
                                          "GraphAutoScroll",
                                          "PDMessageAutoScroll",
                                          "CtrlViewHeight",
                                          "VbusCurrDirCfgDoNotAskAgain",
                                          "VbusCurrDirReverse",
                                          "CalVbusVolRatio",
                                          "CalCC1VolRatio",
                                          "CalCC2VolRatio",
                                          "CalVbusCurrRatio",
                                          "CalCC1CurrRatio",
                                          "CalCC2CurrRatio",
                                          "ProbeUsbIds",
                                          "RecordMemoryLimitMB",
                                          "DecodeTolerant",
                                          "FindWrapAround"};
  // Load reads the layout block first, then the folder and caption, the shared table of scalar
  // keys, one ColumnInfo key per column and the graph font last. RecordMaxPDPacketCount and
  // RecordMaxVbusInfoCount are never read, which is why stored limits do not survive a restart.
  std::vector<std::string> loadOrder = {"QuorvexAppSettings", "RecordFileFolder", "RecordFileCaption"};
  loadOrder.insert(loadOrder.end(), table.begin(), table.end());
  for (int id = 0; id < qv::kColumnCount; ++id) loadOrder.push_back("ColumnInfo" + std::to_string(id));
  loadOrder.push_back("GraphFont");

  const AppSettings s = Loaded();
  EXPECT_EQ(backend.reads, loadOrder);

  // The save order differs: LaunchDriverInstaller comes before the folder, both limit counts are
  // written, no Cal key is written, and the columns and font come before ProbeUsbIds and the
  // remaining keys.
  std::vector<std::string> saveOrder = {"QuorvexAppSettings",       "LaunchDriverInstaller",
                                        "RecordFileFolder",         "RecordFileCaption",
                                        "RecordMaxFileSizeMB",      "RecordVbusSamplingIntervalMS",
                                        "RecordMaxPDPacketCount",   "RecordMaxVbusInfoCount",
                                        "RecordDoNotAskAgain",      "RecordAppendTimestamp",
                                        "RecordMultiCaptureFile",   "RecordCaptureFullStop",
                                        "RecordPDPacketAutoRemove", "RecordVbusInfoAutoRemove",
                                        "GraphShowPlots",           "GraphShowPDPackets",
                                        "GraphAutoScroll",          "PDMessageAutoScroll",
                                        "CtrlViewHeight",           "VbusCurrDirCfgDoNotAskAgain",
                                        "VbusCurrDirReverse"};
  for (int id = 0; id < qv::kColumnCount; ++id) saveOrder.push_back("ColumnInfo" + std::to_string(id));
  saveOrder.push_back("GraphFont");
  saveOrder.push_back("ProbeUsbIds");
  saveOrder.push_back("RecordMemoryLimitMB");
  saveOrder.push_back("DecodeTolerant");
  saveOrder.push_back("FindWrapAround");
  // The expected list assumes nothing was written before this Save, Load included.
  s.Save(backend);
  EXPECT_EQ(backend.writes, saveOrder);
}

TEST_F(AppSettingsTest, MalformedValuesFallBackToDefaults) {
  using Value = CMemorySettingsBackend::Value;
  // Each case stores one raw value, possibly of the wrong type, under one key, and checks the
  // loaded setting with the predicate.
  struct Case {
    const char* key;
    Value value;
    bool (*atDefault)(const AppSettings&);
  };
  // A value of the wrong type falls back to the default. RecordMemoryLimitMB goes to 0 when
  // negative and is raised to 64 for a small positive value such as 10. A caption falls back when
  // it is empty, longer than 64 characters, or holds slashes, "?" or a line break. Binary blocks
  // of the wrong length are refused.
  const Case cases[] = {
      {"RecordMaxFileSizeMB", Value{std::string("100MB")},
       [](const AppSettings& s) { return s.recordMaxFileSizeMB == 100; }},
      {"RecordMemoryLimitMB", Value{-5}, [](const AppSettings& s) { return s.recordMemoryLimitMB == 0; }},
      {"RecordMemoryLimitMB", Value{10}, [](const AppSettings& s) { return s.recordMemoryLimitMB == 64; }},
      {"RecordMemoryLimitMB", Value{2048},
       [](const AppSettings& s) {
         // 2048 << 20 is 2147483648, so the limit counts mebibytes; with 0 the budget is
         // DefaultMemoryBudget instead.
         return s.recordMemoryLimitMB == 2048 && qv::MakeStoreLimits(s).memoryBudget == uint64_t{2048} << 20;
       }},
      {"RecordMemoryLimitMB", Value{0},
       [](const AppSettings& s) { return qv::MakeStoreLimits(s).memoryBudget == qv::DefaultMemoryBudget(); }},
      {"RecordVbusSamplingIntervalMS", Value{std::vector<uint8_t>{10, 0, 0, 0}},
       [](const AppSettings& s) { return s.recordVbusSamplingIntervalMS == 10; }},
      {"GraphShowPDPackets", Value{std::string("yes")},
       [](const AppSettings& s) { return s.graphShowPDPackets; }},
      {"RecordFileCaption", Value{std::string("")},
       [](const AppSettings& s) { return s.recordFileCaption == "PDCapture"; }},
      {"RecordFileCaption", Value{std::string("../../etc/x")},
       [](const AppSettings& s) { return s.recordFileCaption == "PDCapture"; }},
      {"RecordFileCaption", Value{std::string("a?b")},
       [](const AppSettings& s) { return s.recordFileCaption == "PDCapture"; }},
      {"RecordFileCaption", Value{std::string("line\nbreak")},
       [](const AppSettings& s) { return s.recordFileCaption == "PDCapture"; }},
      {"RecordFileCaption", Value{std::string(65, 'c')},
       [](const AppSettings& s) { return s.recordFileCaption == "PDCapture"; }},
      {"RecordFileCaption", Value{std::vector<uint8_t>{'x'}},
       [](const AppSettings& s) { return s.recordFileCaption == "PDCapture"; }},
      {"QuorvexAppSettings", Value{std::vector<uint8_t>(119, 0)},
       [](const AppSettings& s) { return s.layout.windowHeight == 700; }},
      {"GraphFont", Value{std::vector<uint8_t>(91, 1)},
       [](const AppSettings& s) { return s.graphFont == qv::DefaultGraphFont(); }},
      {"GraphFont", Value{std::string("Arial")},
       [](const AppSettings& s) { return s.graphFont == qv::DefaultGraphFont(); }},
      {"RecordFileFolder", Value{std::string("")},
       [](const AppSettings& s) { return s.recordFileFolder.ends_with("/Documents/Quorvane"); }},
      {"RecordFileFolder", Value{7},
       [](const AppSettings& s) { return s.recordFileFolder.ends_with("/Documents/Quorvane"); }},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty store, so only its one key differs from the defaults.
    backend.values.clear();
    backend.values[c.key] = c.value;
    EXPECT_TRUE(c.atDefault(Loaded())) << c.key;
  }
  // Accepted edge values, for contrast.
  backend.values.clear();
  // 1 MB is accepted as a file size, and 64 characters is the longest caption taken.
  backend.values["RecordMaxFileSizeMB"] = Value{1};
  backend.values["RecordFileCaption"] = Value{std::string(64, 'c')};
  // A stored 0 turns off a flag whose default is on.
  backend.values["GraphShowPDPackets"] = Value{0};
  backend.values["RecordVbusInfoAutoRemove"] = Value{-7};  // any non-zero value is on
  const AppSettings s = Loaded();
  EXPECT_EQ(s.recordMaxFileSizeMB, 1);
  EXPECT_EQ(s.recordFileCaption, std::string(64, 'c'));
  EXPECT_FALSE(s.graphShowPDPackets);
  EXPECT_TRUE(s.recordVbusInfoAutoRemove);
}

TEST_F(AppSettingsTest, StoredColumnRecordsReplaceTheCallersDefaults) {
  const qv::ColumnTable defaults = TestColumnDefaults();
  // Packs shown, width and order as little-endian 32-bit integers at offsets 0, 4 and 8; width 500
  // (0x1F4) becomes F4 01 00 00 in bytes 4 to 7.
  auto record = [](int32_t shown, int32_t width, int32_t order) {
    std::vector<uint8_t> b(12);
    for (int k = 0; k < 4; ++k) {
      b[k] = static_cast<uint8_t>(shown >> (8 * k));
      b[4 + k] = static_cast<uint8_t>(width >> (8 * k));
      b[8 + k] = static_cast<uint8_t>(order >> (8 * k));
    }
    return b;
  };
  // Column 2 hidden and wider at its own default place: taken.
  backend.WriteBinary("ColumnInfo2", record(0, 500, defaults[2].order));
  // Wrong size, order out of range: ignored. A width out of range is clamped.
  backend.WriteBinary("ColumnInfo3", std::vector<uint8_t>(11, 0));
  // Order kColumnCount is one past the last place, so the whole record is dropped, width 50
  // included.
  backend.WriteBinary("ColumnInfo4", record(1, 50, qv::kColumnCount));
  // Width -1 clamps to 0 and INT32_MAX clamps to 4096, while shown and order are taken.
  backend.WriteBinary("ColumnInfo5", record(1, -1, defaults[5].order));
  backend.WriteBinary("ColumnInfo6", record(1, INT32_MAX, defaults[6].order));
  backend.WriteBinary("ColumnInfo" + std::to_string(qv::kColumnCount), record(1, 1, 1));  // no such column
  AppSettings s = Loaded();
  // Columns 3 and 4 keep their defaults, as do all columns not written.
  qv::ColumnTable expected = defaults;
  expected[2] = {0, 500, defaults[2].order};
  expected[5] = {1, 0, defaults[5].order};
  expected[6] = {1, 4096, defaults[6].order};
  EXPECT_EQ(s.columns, expected);

  // Two columns claiming one display place: the places go back to the defaults, the rest is kept.
  backend.WriteBinary("ColumnInfo7", record(1, 77, defaults[8].order));
  s = Loaded();
  // Column 7 keeps its shown flag and width 77 but gets its own default place, since place
  // defaults[8].order is still held by column 8.
  expected[7] = {1, 77, defaults[7].order};
  EXPECT_EQ(s.columns, expected);
  backend.WriteBinary("ColumnInfo8", record(0, 88, defaults[7].order));  // now a proper swap
  s = Loaded();
  // With columns 7 and 8 exchanging places, every place is claimed once, so both stored orders are
  // taken.
  expected[7] = {1, 77, defaults[8].order};
  expected[8] = {0, 88, defaults[7].order};
  EXPECT_EQ(s.columns, expected);
}

TEST_F(AppSettingsTest, DefaultRecordFolder) {
  // DefaultRecordFolder appends Quorvane to the given folder, creates it, and does not double a
  // trailing slash.
  EXPECT_EQ(qv::DefaultRecordFolder((dir / "a/b").string()), (dir / "a/b/Quorvane").string());
  EXPECT_TRUE(fs::is_directory(dir / "a/b/Quorvane"));
  EXPECT_EQ(qv::DefaultRecordFolder((dir / "c").string() + "/"), (dir / "c/Quorvane").string());
  // No documents folder: the user's home.
  const std::string home = (dir / "home").string();
  const char* oldHome = getenv("HOME");
  // HOME is saved so it can be put back after the call.
  const std::string saved = oldHome ? oldHome : "";
  setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(qv::DefaultRecordFolder(""), home + "/Quorvane");
  if (oldHome) setenv("HOME", saved.c_str(), 1);
  EXPECT_TRUE(fs::is_directory(home + "/Quorvane"));
}

TEST_F(AppSettingsTest, StoreLimitsFollowTheSettings) {
  // MakeStoreLimits copies each count and auto-remove flag straight from the settings; the
  // untouched sample count keeps its default.
  AppSettings s = Loaded();
  s.recordMaxPDPacketCount = 100;
  s.recordVbusInfoAutoRemove = true;
  const qv::StoreLimits l = qv::MakeStoreLimits(s);
  EXPECT_EQ(l.maxPackets, 100);
  EXPECT_EQ(l.maxSamples, 9999999);
  EXPECT_FALSE(l.autoRemovePackets);
  EXPECT_TRUE(l.autoRemoveSamples);
}

TEST(GraphAppearance, DefaultsStoredKeysAndTheAreaSwitches) {
  CMemorySettingsBackend b;
  qv::GraphAppearance g;
  g.Load(b);
  // Loading from an empty store leaves every colour and width at its default.
  EXPECT_EQ(g, qv::GraphAppearance{});
  // Black plot, red VBUS voltage and blue VBUS current, both 3 pixels wide.
  EXPECT_EQ(g.colorGraphBG, 0u);
  // ColorRed, ColorBlue and ColorGreen each pick one channel out of a stored colour value.
  EXPECT_EQ(qv::ColorRed(g.colorVBusVol), 255);
  EXPECT_EQ(qv::ColorBlue(g.colorVBusCurr), 255);
  EXPECT_EQ(qv::ColorGreen(g.colorVBusWatt), 165);
  EXPECT_EQ(g.vBusVolBold, 3);
  EXPECT_EQ(g.vBusCurrBold, 3);

  // The CC1 current colour is read under its odd spelling only.
  b.WriteInt("ColorCC1Curr", 1);
  g.Load(b);
  // Writing the correctly spelled key changes nothing; the colour keeps its default.
  EXPECT_EQ(g.colorCC1Curr, 16776960u);
  b.WriteInt("ColoCC1Curr", 2);
  b.WriteInt("CC2WattBold", 4);
  b.WriteInt("EnableGraphCurrent", 0);
  b.WriteInt("PDBGEnabled", 0);
  b.WriteString("ColorMarkerX", "red");  // malformed: default
  g.Load(b);
  // Once "ColoCC1Curr" is stored, it is the key Load uses.
  EXPECT_EQ(g.colorCC1Curr, 2u);
  EXPECT_EQ(g.cc2WattBold, 4);
  // A stored 0 turns off both switches.
  EXPECT_FALSE(g.enableGraphCurrent);
  EXPECT_FALSE(g.pdBGEnabled);
  EXPECT_EQ(g.colorMarkerX, 16776960u);

  CMemorySettingsBackend out;
  g.enableGraphWattage = false;
  g.SaveAreaSwitches(out);
  // SaveAreaSwitches writes only the three EnableGraph keys. Comparing the whole map shows it
  // writes nothing else, and the wattage switch reflects the change just made.
  const std::map<std::string, CMemorySettingsBackend::Value, std::less<>> expected = {
      {"EnableGraphVoltage", 1}, {"EnableGraphCurrent", 0}, {"EnableGraphWattage", 0}};
  EXPECT_EQ(out.values, expected);
}

}  // namespace

// The QSettings backend on real settings files: the user's profile (with the configuration folder moved to
// a temporary one), explicit INI files, files edited by hand, and a file that cannot be written.
#include "qtsettings/qt_settings_backend.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QFile>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/settings/app_settings.h"
#include "core/settings/graph_appearance.h"

namespace {

namespace fs = std::filesystem;

fs::path gConfigHome;  // XDG_CONFIG_HOME for the whole run, set before any QSettings exists

// Gives every column its own default record, {1, 40 + id, id}. For example, id 3 gets {1, 43, 3}.
// A loaded table that still shows these values fell back to the defaults.
qv::ColumnTable Defaults() {
  qv::ColumnTable t;
  for (int id = 0; id < qv::kColumnCount; ++id) t[id] = {1, 40 + id, id};
  return t;
}

// Reads the whole file as text. A missing file gives an empty string, so a failed write shows up
// as a failed find or compare.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets a fresh folder. mkdtemp replaces the XXXXXX with a unique name, and TearDown
// deletes the folder with everything written into it.
class QtSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "qv-qtsettings-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  // This INI path is what the explicit-file constructor receives. The folder is per test, so no
  // test sees another test's file.
  QString Ini() const { return QString::fromStdString((dir / "settings.ini").string()); }

  fs::path dir;
};

// Loads from a file that does not exist yet, so every value starts as the default, then changes
// many fields. The folder name has a comma, spaces and a non-ASCII letter, and the caption has '#'
// and a non-ASCII letter, so the round trip must keep them intact. The file size of 1 and the
// interval of 0 sit on the lower bounds that the clamping test below uses.
qv::AppSettings Changed(const fs::path& dir) {
  qv::AppSettings s;
  s.Load(CQtSettingsBackend(QString::fromStdString((dir / "unused.ini").string())), Defaults());
  s.layout.windowWidth = 1440;
  s.layout.listFontValid = 1;
  s.layout.listFont.SetFaceName("DejaVu Sans Mono");
  s.recordFileFolder = (dir / "Aufnahmen, Ü 1").string();
  s.recordFileCaption = "Bench #2 ä";
  s.recordMaxFileSizeMB = 1;
  s.recordVbusSamplingIntervalMS = 0;
  s.recordMaxPDPacketCount = 100;
  s.recordMultiCaptureFile = true;
  s.graphShowPDPackets = false;
  s.ctrlViewHeight = 180;
  s.vbusCurrDirReverse = true;
  s.columns[0] = {0, 0, 1};
  s.columns[1] = {1, 999, 0};
  s.graphFont.height = -11;
  s.graphFont.SetFaceName("Liberation Sans");
  s.probeUsbIds = "1d50:6089,1209:0001";
  return s;
}

// Compares every field that Changed sets. recordMaxPDPacketCount must come back as 99999 even
// though 100 was saved.
void ExpectSameAfterRestart(const qv::AppSettings& saved, const qv::AppSettings& loaded) {
  EXPECT_EQ(loaded.layout, saved.layout);
  EXPECT_EQ(loaded.recordFileFolder, saved.recordFileFolder);
  EXPECT_EQ(loaded.recordFileCaption, saved.recordFileCaption);
  EXPECT_EQ(loaded.recordMaxFileSizeMB, saved.recordMaxFileSizeMB);
  EXPECT_EQ(loaded.recordVbusSamplingIntervalMS, saved.recordVbusSamplingIntervalMS);
  EXPECT_EQ(loaded.recordMaxPDPacketCount, 99999);  // limits are not restored
  EXPECT_EQ(loaded.recordMultiCaptureFile, saved.recordMultiCaptureFile);
  EXPECT_EQ(loaded.graphShowPDPackets, saved.graphShowPDPackets);
  EXPECT_EQ(loaded.ctrlViewHeight, saved.ctrlViewHeight);
  EXPECT_EQ(loaded.vbusCurrDirReverse, saved.vbusCurrDirReverse);
  EXPECT_EQ(loaded.columns, saved.columns);
  EXPECT_EQ(loaded.graphFont, saved.graphFont);
  EXPECT_EQ(loaded.probeUsbIds, saved.probeUsbIds);
}

// main has pointed XDG_CONFIG_HOME at gConfigHome, so the default constructor's profile path is
// built under that temporary folder and not the real one.
TEST_F(QtSettingsTest, UserProfileLivesUnderOrganisationApplicationAndSection) {
  const qv::AppSettings saved = Changed(dir);
  {
    CQtSettingsBackend profile;
    EXPECT_EQ(profile.Location().toStdString(), (gConfigHome / "Brevantis" / "Quorvane.conf").string());
    ASSERT_TRUE(saved.Save(profile));
  }
  const std::string text = ReadText(gConfigHome / "Brevantis" / "Quorvane.conf");
  // The values sit in the PDPLCAPP section, integers are written as plain numbers, and the layout
  // is stored as a byte array. No CalVbusVolRatio key appears in the text.
  EXPECT_NE(text.find("[PDPLCAPP]"), std::string::npos);
  EXPECT_NE(text.find("RecordMaxFileSizeMB=1\n"), std::string::npos);
  EXPECT_NE(text.find("QuorvexAppSettings=@ByteArray("), std::string::npos);
  EXPECT_EQ(text.find("CalVbusVolRatio"), std::string::npos);

  // A second default-constructed backend stands for the next start of the program.
  CQtSettingsBackend again;
  qv::AppSettings loaded;
  loaded.Load(again, Defaults());
  ExpectSameAfterRestart(saved, loaded);
  EXPECT_FALSE(again.DocumentsFolder().empty());
}

// The first load uses the backend that just saved. The second load uses a new backend on the same
// INI file, so values that survive only in memory and not in the file would pass the first check
// and fail the second.
TEST_F(QtSettingsTest, EverySettingSurvivesARestart) {
  const qv::AppSettings saved = Changed(dir);
  {
    CQtSettingsBackend file(Ini());
    ASSERT_TRUE(saved.Save(file));
    // Read back by the same object, before the values went through the file.
    qv::AppSettings same;
    same.Load(file, Defaults());
    ExpectSameAfterRestart(saved, same);
  }
  CQtSettingsBackend file(Ini());
  qv::AppSettings loaded;
  loaded.Load(file, Defaults());
  ExpectSameAfterRestart(saved, loaded);
  // And a second save, with the run's limit set again, writes the very same file.
  const std::string first = ReadText(dir / "settings.ini");
  loaded.recordMaxPDPacketCount = saved.recordMaxPDPacketCount;
  ASSERT_TRUE(loaded.Save(file));
  EXPECT_EQ(ReadText(dir / "settings.ini"), first);
}

// The file has a key outside the section, spaces inside and around values, text where a number
// belongs, a 32-bit overflow and binary values that are too short or not binary at all.
TEST_F(QtSettingsTest, HandEditedFileFallsBackWhereValuesAreMalformed) {
  std::ofstream(dir / "settings.ini") << "[General]\n"
                                         "RecordFileCaption=NotInTheSection\n"
                                         "[PDPLCAPP]\n"
                                         "ProbeUsbIds=1d50:6089, 1209:0001\n"
                                         "RecordMaxFileSizeMB=lots\n"
                                         "RecordVbusSamplingIntervalMS= 20 \n"
                                         "LaunchDriverInstaller=0\n"
                                         "GraphAutoScroll=true\n"
                                         "CalCC1VolRatio=1001000\n"
                                         "CalCC2VolRatio=99999999999\n"
                                         "QuorvexAppSettings=@ByteArray(short)\n"
                                         "GraphFont=Arial\n"
                                         "ColumnInfo3=@ByteArray(\\0\\0\\0\\0\\n\\0\\0\\0\\x3\\0\\0\\0)\n"
                                         "ColorVBusVol=4294967295\n"
                                         "ColoCC1Curr=0x00ff00\n";
  CQtSettingsBackend file(Ini());
  qv::AppSettings s;
  s.Load(file, Defaults());
  // The caption is written under [General], so it is ignored and the default is kept.
  EXPECT_EQ(s.recordFileCaption, "PDCapture");
  // The spaces are dropped from the id list. The padded " 20 " still reads as 20, while "lots"
  // falls back to 100.
  EXPECT_EQ(s.probeUsbIds, "1d50:6089,1209:0001");
  EXPECT_EQ(s.recordMaxFileSizeMB, 100);
  EXPECT_EQ(s.recordVbusSamplingIntervalMS, 20);
  EXPECT_FALSE(s.launchDriverInstaller);
  EXPECT_TRUE(s.graphAutoScroll);  // not a number: default
  EXPECT_EQ(s.calCC1VolRatio, 1001000);
  // 99999999999 does not fit in 32 bits, so the default is used instead of a clamped value.
  EXPECT_EQ(s.calCC2VolRatio, 1000000);
  // "short" is too small for a layout block and "Arial" is not a byte array, so both blocks stay
  // at their defaults. The well-formed column record is taken as it is.
  EXPECT_EQ(s.layout, qv::LayoutBlock{});
  EXPECT_EQ(s.graphFont, qv::DefaultGraphFont());
  EXPECT_EQ(s.columns[3], (qv::ColumnInfo{0, 10, 3}));

  // GraphAppearance reads the same backend. 4294967295 is a valid unsigned colour and is kept
  // whole.
  qv::GraphAppearance g;
  g.Load(file);
  EXPECT_EQ(g.colorVBusVol, 0xFFFFFFFFu);
  EXPECT_EQ(g.colorCC1Curr, qv::GraphAppearance{}.colorCC1Curr);
}

// Every number in a hand-edited or damaged profile comes back inside its range, whatever the extreme:
// the limits of 32 bits, negative and huge sizes, unsigned words, and texts that are no number at all.
TEST_F(QtSettingsTest, ExtremeValuesComeBackClamped) {
  // get is a plain function pointer, so the captureless lambdas below convert to it. Each case
  // names the field that its key fills, in either of the two loaded objects.
  struct Case {
    const char* key;
    const char* text;  // as written into the file
    int32_t expected;
    int32_t (*get)(const qv::AppSettings&, const qv::GraphAppearance&);
  };
  using A = qv::AppSettings;
  using G = qv::GraphAppearance;
  auto fileSize = [](const A& s, const G&) { return s.recordMaxFileSizeMB; };
  auto interval = [](const A& s, const G&) { return s.recordVbusSamplingIntervalMS; };
  auto ctrlHeight = [](const A& s, const G&) { return s.ctrlViewHeight; };
  auto calibration = [](const A& s, const G&) { return s.calCC1CurrRatio; };
  auto pen = [](const A&, const G& g) { return g.vBusVolBold; };
  // Below-range values come back as the lower bound and above-range values as the upper bound, for
  // example 2147483647 becomes 9999 for the file size. Text that is no integer, such as "NaN" or
  // "1e9", gives the default instead.
  const Case cases[] = {
      {"RecordMaxFileSizeMB", "-2147483648", 1, fileSize},
      {"RecordMaxFileSizeMB", "0", 1, fileSize},
      {"RecordMaxFileSizeMB", "2147483647", 9999, fileSize},
      {"RecordMaxFileSizeMB", "NaN", 100, fileSize},  // no number: the default
      {"RecordVbusSamplingIntervalMS", "-1", 0, interval},
      {"RecordVbusSamplingIntervalMS", "2147483647", 60000, interval},
      {"RecordVbusSamplingIntervalMS", "1e9", 10, interval},
      {"CtrlViewHeight", "-2147483648", 0, ctrlHeight},
      {"CtrlViewHeight", "100000", 16384, ctrlHeight},
      {"CtrlViewHeight", "4294967295", 0, ctrlHeight},  // an unsigned word reads as -1
      {"CtrlViewHeight", "inf", 0, ctrlHeight},
      {"CtrlViewHeight", "99999999999999999999", 0, ctrlHeight},
      {"CalCC1CurrRatio", "-2147483648", 0, calibration},
      {"CalCC1CurrRatio", "2147483647", 10000000, calibration},
      {"CalCC1CurrRatio", "nan", 1000000, calibration},
      {"VBusVolBold", "-2147483648", 1, pen},
      {"VBusVolBold", "2147483647", 20, pen},
      {"VBusVolBold", "-nan", 3, pen},
  };
  // The file is truncated to hold only this case's key, so every other value is at its default. A
  // new backend is opened for each case so no earlier case is cached.
  for (const Case& c : cases) {
    std::ofstream(dir / "settings.ini", std::ios::trunc) << "[PDPLCAPP]\n" << c.key << "=" << c.text << "\n";
    CQtSettingsBackend file(Ini());
    qv::AppSettings s;
    s.Load(file, Defaults());
    qv::GraphAppearance g;
    g.Load(file);
    EXPECT_EQ(c.get(s, g), c.expected) << c.key << "=" << c.text;
  }

  // The binary values: layout block, graph font and a column record with extreme sizes.
  auto i32 = [](std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
  };
  // Starting from the default block's bytes changes only the chosen fields. The list font record
  // begins at offset 28, and its weight is 16 bytes into it.
  std::vector<uint8_t> layout = qv::LayoutBlock{}.ToBytes();
  i32(layout, 8, 100000);           // window width
  i32(layout, 12, INT32_MIN);       // window height
  i32(layout, 16, -5);              // list row
  i32(layout, 20, INT32_MAX);       // tree column
  i32(layout, 28, INT32_MIN);       // list font height
  i32(layout, 28 + 16, INT32_MAX);  // list font weight
  // The first three 32-bit words of the graph font get INT32_MAX, -1 and INT32_MIN. The face name
  // bytes are left as the defaults.
  std::vector<uint8_t> font = qv::DefaultGraphFont().ToBytes();
  i32(font, 0, INT32_MAX);
  i32(font, 4, -1);
  i32(font, 8, INT32_MIN);
  // A 12-byte column record: three 32-bit words with an extreme value in the middle.
  std::vector<uint8_t> column(12, 0);
  i32(column, 0, 1);
  i32(column, 4, INT32_MIN);
  i32(column, 8, 3);
  {
    // The file is emptied down to the section header. The binary values are written through the
    // backend, and Flush must succeed before a new backend reads the file.
    std::ofstream(dir / "settings.ini", std::ios::trunc) << "[PDPLCAPP]\n";
    CQtSettingsBackend file(Ini());
    file.WriteBinary("QuorvexAppSettings", layout);
    file.WriteBinary("GraphFont", font);
    file.WriteBinary("ColumnInfo3", column);
    ASSERT_TRUE(file.Flush());
  }
  CQtSettingsBackend file(Ini());
  qv::AppSettings s;
  s.Load(file, Defaults());
  // Each extreme is clamped into its range. For example, window width 100000 becomes 16384 and
  // INT32_MIN height becomes 100. The face name stays "Arial" because its bytes came from the
  // default font.
  EXPECT_EQ(s.layout.windowWidth, 16384);
  EXPECT_EQ(s.layout.windowHeight, 100);
  EXPECT_EQ(s.layout.listRowHeight, 0);
  EXPECT_EQ(s.layout.treeColumnWidth, 16384);
  EXPECT_EQ(s.layout.listFont.height, -1000);
  EXPECT_EQ(s.layout.listFont.weight, 1000);
  EXPECT_EQ(s.graphFont.height, 1000);
  EXPECT_EQ(s.graphFont.width, 0);
  EXPECT_EQ(s.graphFont.escapement, -3600);
  EXPECT_EQ(s.graphFont.FaceName(), "Arial");
  // INT32_MIN in the middle word of the column record comes back as 0, and the other two words are
  // kept.
  EXPECT_EQ(s.columns[3], (qv::ColumnInfo{1, 0, 3}));
}

// The INI path runs through a regular file, so its folder can never be created. Load still gives
// defaults, and Save must report the failure.
TEST_F(QtSettingsTest, UnwritableProfileIsReportedOnSave) {
  std::ofstream(dir / "plain-file") << "x";
  CQtSettingsBackend file(QString::fromStdString((dir / "plain-file" / "settings.ini").string()));
  qv::AppSettings s;
  s.Load(file, Defaults());
  EXPECT_FALSE(s.Save(file));
}

}  // namespace

// The temporary config home is set before InitGoogleTest, so it is in place before any test
// constructs a QSettings. A failed mkdtemp ends the run with 2. The folder is removed after the
// tests, and their result code is returned.
int main(int argc, char** argv) {
  std::string tmpl = (fs::temp_directory_path() / "qv-config-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) return 2;
  gConfigHome = tmpl;
  setenv("XDG_CONFIG_HOME", tmpl.c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  fs::remove_all(gConfigHome);
  return rc;
}

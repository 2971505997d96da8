/*
 * Exercises CRecordWriter and the free functions around it: how a record file is named and where
 * it goes, when a name counts as taken, and which free name replaces it. It also covers how
 * PlanRecordName turns those facts into a step for the user. Later tests write real files into a
 * per-test temporary folder and check several behaviours: the header filled on finish, the size
 * limit and rotation, and create-only opening. They also cover a disk that refuses every append,
 * symlinks under the record name, and removal of a file that never got a frame. CNoSpaceIo wraps
 * the stdio file io so that every append fails.
 */
#include "core/device/record_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/device/probe_protocol.h"

using namespace qv;
namespace fs = std::filesystem;

namespace {

class TempFolder {
 public:
  // The folder name joins the process id and the current test's name, so concurrent runs and tests
  // never share a folder. Removing the folder first keeps stale files of the same name from
  // affecting the test, and the destructor removes it again.
  TempFolder() {
    path = fs::temp_directory_path() / ("qv-device-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempFolder() { fs::remove_all(path); }
  std::string Str() const { return path.string(); }
  fs::path path;
};

// A missing file reads as an empty vector, because the failed stream yields no bytes.
std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A single file at index 1 takes the bare name, while a series or any later index appends four
// digits. Slashes, backslashes and colons turn into '_' but dots stay. An external name of ".." is
// ignored in favour of the base, and a base of ".." yields no name at all.
TEST(RecordWriter, NamesFilesFromTheBaseOrExternalName) {
  struct Case {
    const char* base;
    const char* external;
    bool multi;
    int index;
    const char* expected;
  } cases[] = {
      {"PDCapture", "", false, 1, "PDCapture.plc"},
      {"PDCapture", "", true, 1, "PDCapture_0001.plc"},
      {"PDCapture", "", false, 2, "PDCapture_0002.plc"},
      {"PDCapture", "", true, 9999, "PDCapture_9999.plc"},
      {"PDCapture", "Ext", false, 1, "Ext.plc"},
      // A rotation never recreates the finished external file: it is numbered like the base name.
      {"PDCapture", "Ext", true, 1, "Ext_0001.plc"},
      {"PDCapture", "Ext", true, 2, "Ext_0002.plc"},
      // Names are names, never paths.
      {"../../etc/x", "", false, 1, ".._.._etc_x.plc"},
      {"a\\b:c", "", false, 1, "a_b_c.plc"},
      {"PDCapture", "..", false, 1, "PDCapture.plc"},
      {"..", "", false, 1, ""},
  };
  for (const auto& c : cases) {
    CRecordWriter w;
    RecordConfig cfg;
    cfg.folder = "/data";
    cfg.baseName = c.base;
    cfg.externalName = c.external;
    cfg.multiFile = c.multi;
    std::string note = w.Configure(cfg);
    EXPECT_EQ(w.RecordFileName(c.index), c.expected) << c.base << " / " << c.external;
    // Configure returns a non-empty note exactly when either name contains one of these four
    // characters.
    bool plain = std::string(c.base).find_first_of("./\\:") == std::string::npos &&
                 std::string(c.external).find_first_of("./\\:") == std::string::npos;
    EXPECT_EQ(note.empty(), plain) << c.base << " / " << c.external << ": " << note;
  }
}

// The external folder overrides the configured one, and a trailing slash is not doubled. With
// neither folder set, the path is empty and opening fails.
TEST(RecordWriter, FolderIsTheExternalOneWhenSet) {
  CRecordWriter w;
  RecordConfig cfg;
  cfg.folder = "/rec/";
  cfg.baseName = "B";
  w.Configure(cfg);
  EXPECT_EQ(w.RecordFilePath(1), "/rec/B.plc");
  cfg.externalFolder = "/other";
  w.Configure(cfg);
  EXPECT_EQ(w.RecordFilePath(1), "/other/B.plc");
  cfg.externalFolder.clear();
  cfg.folder.clear();
  w.Configure(cfg);
  EXPECT_EQ(w.RecordFilePath(1), "");
  EXPECT_FALSE(w.OpenRecordFile(1));
}

// A name is in use when the capture would write over one of the folder's files; the next free name skips
// every name in use and never looks like a member of a numbered series.
TEST(RecordWriter, NameInUseAndNextFreeName) {
  TempFolder dir;
  for (const char* f : {"PDCapture.plc", "PDCapture-2.plc", "Series_0007.plc", "Series-2_0001.plc",
                        "Other_12.plc", "Other_abcd.plc", "Other_0001.plcx"})
    std::ofstream(dir.path / f) << "x";
  struct Case {
    const char* name;
    bool multi;
    bool inUse;
    const char* next;
  } cases[] = {
      {"PDCapture", false, true, "PDCapture-3"},
      {"PDCapture", true, false, "PDCapture-2"},  // a series writes PDCapture_0001.plc on
      {"Series", true, true, "Series-3"},         // a later member of the series counts too
      {"Series", false, false, "Series-2"},
      {"Other", true, false, "Other-2"},  // not four digits and ".plc"
      {"Fresh", false, false, "Fresh-2"},
  };
  // The next free name always carries a suffix, "Fresh-2" included, and climbs past every taken
  // one. Because PDCapture.plc and PDCapture-2.plc both exist, single-file PDCapture moves to
  // PDCapture-3. For a series only name_DDDD plus the extension counts, so Other_12, Other_abcd
  // and Other_0001.plcx leave Other free.
  for (const auto& c : cases) {
    EXPECT_EQ(RecordNameInUse(dir.Str(), c.name, c.multi), c.inUse) << c.name << " multi " << c.multi;
    EXPECT_EQ(NextFreeRecordName(dir.Str(), c.name, c.multi), c.next) << c.name << " multi " << c.multi;
  }
  // A folder that does not exist holds no names in use.
  EXPECT_FALSE(RecordNameInUse(dir.Str() + "/missing", "PDCapture", true));
  // The writer's extension counts, as the user spelled it.
  std::ofstream(dir.path / "Upper_0003.PLC") << "x";
  // Matching uses the extension exactly as given, so Upper_0003.PLC counts for ".PLC" but not for
  // the writer's default extension.
  EXPECT_TRUE(RecordNameInUse(dir.Str(), "Upper", true, ".PLC"));
  EXPECT_FALSE(RecordNameInUse(dir.Str(), "Upper", true));

  // The files of a series come lowest index first, "name_0000" included, as the writer's paths.
  for (const char* f : {"Order_0012.plc", "Order_0000.plc", "Order_0003.plc"})
    std::ofstream(dir.path / f) << "x";
  // Files come sorted by index rather than listing order, and each path is the folder text exactly
  // as passed followed by the file name.
  std::vector<std::pair<int32_t, std::string>> found;
  for (const auto& f : ExistingRecordFiles(dir.Str() + "/", "Order", true))
    found.emplace_back(f.index, f.path);
  const std::string in = dir.Str() + "/";
  EXPECT_EQ(found, (std::vector<std::pair<int32_t, std::string>>{
                       {0, in + "Order_0000.plc"}, {3, in + "Order_0003.plc"}, {12, in + "Order_0012.plc"}}));

  // The writer asks about its own configuration; a name another program set counts just the same.
  CRecordWriter w;
  RecordConfig cfg;
  cfg.folder = dir.Str();
  cfg.baseName = "PDCapture";
  w.Configure(cfg);
  // When an external name is set the writer checks that name, so base Fresh with external
  // PDCapture still finds PDCapture.plc.
  EXPECT_TRUE(w.RecordNameInUse());
  cfg.baseName = "Fresh";
  cfg.externalName = "PDCapture";
  w.Configure(cfg);
  EXPECT_TRUE(w.RecordNameInUse());
}

// Before a capture: which name to record under, and the texts the user is told.
TEST(RecordWriter, PlansTheRecordName) {
  TempFolder dir;
  std::ofstream(dir.path / "Taken_0002.plc") << "x";
  std::ofstream(dir.path / "Full.plc") << "x";
  // Every suffixed name from Full-2 to Full-kMaxRecordFileIndex exists, so Full has no free name
  // left.
  for (int n = 2; n <= kMaxRecordFileIndex; ++n)
    std::ofstream(dir.path / ("Full-" + std::to_string(n) + ".plc"));
  using Step = RecordNameChoice::Step;
  struct Case {
    const char* name;
    const char* external;
    bool multi;
    bool mayAsk;
    Step step;
    const char* next;
    const char* movedNote;
    const char* failure;
  } cases[] = {
      {"Taken", "", false, false, Step::kTakeFree, "", "", ""},
      {"x", "Fresh", true, true, Step::kTakeFree, "", "", ""},
      // A name another program set is never written over and never asked about: the next free one.
      {"x", "Taken", true, true, Step::kUseNext, "Taken-2",
       "\"Taken_NNNN.plc\" exists; recording into \"Taken-2_0001.plc\".", ""},
      {"x", "Full", false, true, Step::kNoFreeName, "", "",
       "Every free name for the record file \"Full.plc\" is taken; choose another external record file "
       "name."},
      {"Taken", "", true, true, Step::kAsk, "Taken-2",
       "\"Taken_NNNN.plc\" exists; recording into \"Taken-2_0001.plc\".", ""},
      {"Taken", "", true, false, Step::kUseNext, "Taken-2",
       "\"Taken_NNNN.plc\" exists; recording into \"Taken-2_0001.plc\".", ""},
      {"Full", "", false, true, Step::kAsk, "", "", ""},
      {"Full", "", false, false, Step::kNoFreeName, "", "",
       "Every free name for the record file \"Full.plc\" is taken; choose another caption in the record file "
       "settings."},
  };
  // A free name is taken as is. An external name in use always moves to the next free one without
  // asking, or fails when none is free. A base name in use is put to the user when mayAsk allows,
  // and is otherwise moved to the next free name. With no free name the base is still asked about,
  // and without asking it fails with a text pointing at the caption setting.
  for (const auto& c : cases) {
    CRecordWriter w;
    RecordConfig cfg;
    cfg.folder = dir.Str();
    cfg.baseName = c.name;
    cfg.externalName = c.external;
    cfg.multiFile = c.multi;
    w.Configure(cfg);
    const RecordNameChoice plan = PlanRecordName(w, c.mayAsk);
    const std::string what = std::string(c.name) + (c.multi ? " multi" : "") + (c.mayAsk ? " ask" : "");
    EXPECT_EQ(plan.step, c.step) << what;
    EXPECT_EQ(plan.next, c.next) << what;
    EXPECT_EQ(plan.movedNote, c.movedNote) << what;
    EXPECT_EQ(plan.failure, c.failure) << what;
  }
}

TEST(RecordWriter, HeaderBlockIsEmptyWhileWritingAndFilledWhenFinished) {
  TempFolder dir;
  CRecordWriter w;
  RecordConfig cfg;
  cfg.folder = dir.Str();
  cfg.baseName = "PDCapture";
  w.Configure(cfg);
  w.SetProbeIdentity(FirmwareNumber("1.10"), SerialBytes("0123456789ABCDEF01234567"));
  int opened = 0;
  w.onOpened = [&] { ++opened; };
  // Opening writes just the 64-byte header block and calls onOpened once, and the probe identity
  // is not in the file yet.
  ASSERT_TRUE(w.OpenRecordFile(1));
  EXPECT_EQ(opened, 1);

  auto bytes = ReadAll(dir.path / "PDCapture.plc");
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_EQ(bytes[0], 0xF0);
  EXPECT_EQ(bytes[1], 0xFF);
  for (size_t i = 2; i < 64; ++i) EXPECT_EQ(bytes[i], 0) << i;

  std::vector<uint8_t> frames(128, 0x5A);
  ASSERT_TRUE(w.Write(frames.data(), frames.size()));
  // Finishing rewrites the header in place with the probe identity and the frame byte count. The
  // file grows only by the frames, which start unchanged at byte 64.
  ASSERT_TRUE(w.FinishRecordFile());
  bytes = ReadAll(dir.path / "PDCapture.plc");
  ASSERT_EQ(bytes.size(), 192u);
  const uint8_t expected[] = {0xF0, 0xFF, 1,    2,    0x07, 0x01, 2,    2,    0x10, 0x01, 3,    12,
                              0x67, 0x45, 0x23, 0x01, 0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01,
                              4,    8,    128,  0,    0,    0,    0,    0,    0,    0,    0xFF};
  for (size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(bytes[i], expected[i]) << i;
  for (size_t i = sizeof expected; i < 64; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(bytes[64], 0x5A);
}

TEST(RecordWriter, SizeLimitCountsTheWholeFile) {
  TempFolder dir;
  CRecordWriter w;
  RecordConfig cfg;
  cfg.folder = dir.Str();
  cfg.baseName = "L";
  cfg.maxFileSizeMB = 1;
  w.Configure(cfg);
  ASSERT_TRUE(w.OpenRecordFile(1));
  // With maxFileSizeMB set to 1 the limit is 1,000,000 bytes for the whole file, header included.
  // Here 64 + 999,872 = 999,936, and one 64-byte frame makes exactly 1,000,000, which is allowed.
  // The next frame makes 1,000,064, which is over the limit.
  std::vector<uint8_t> chunk(999936 - 64, 0);  // file = 999,936 bytes
  ASSERT_TRUE(w.Write(chunk.data(), chunk.size()));
  std::vector<uint8_t> frame(64, 0);
  ASSERT_TRUE(w.Write(frame.data(), 64));  // 1,000,000: at the limit, not beyond
  EXPECT_FALSE(w.NeedsRotation());
  ASSERT_TRUE(w.Write(frame.data(), 64));
  EXPECT_TRUE(w.NeedsRotation());

  // A rotation request counts as well, and turns into rotated-for-full when the next file opens.
  ASSERT_TRUE(w.OpenRecordFile(2));
  EXPECT_FALSE(w.NeedsRotation());
  w.rotateRequested = true;
  EXPECT_TRUE(w.NeedsRotation());
  // Opening after a request sets rotatedForFull, clears the request and moves fileIndex to the new
  // file.
  ASSERT_TRUE(w.OpenRecordFile(3));
  EXPECT_TRUE(w.rotatedForFull);
  EXPECT_FALSE(w.rotateRequested);
  EXPECT_EQ(w.fileIndex, 3);
  ASSERT_TRUE(w.FinishRecordFile());
  EXPECT_EQ(fs::file_size(dir.path / "L.plc"), 1000064u);
  EXPECT_TRUE(fs::exists(dir.path / "L_0002.plc"));
  EXPECT_TRUE(fs::exists(dir.path / "L_0003.plc"));
}

TEST(RecordWriter, RotationNumbersFilesAndStopsAtTheLastIndex) {
  TempFolder dir;
  std::vector<uint8_t> mb(1000000, 0);
  struct Case {
    bool multi;
    const char* external;
    int startIndex;
    RotationResult first;
    const char* firstName;
    const char* nextName;
  } cases[] = {
      {false, "", 1, RotationResult::kStopAtLimit, "R.plc", nullptr},
      {true, "", 1, RotationResult::kRotated, "R_0001.plc", "R_0002.plc"},
      {true, "", 9999, RotationResult::kStopAtLastIndex, "R_9999.plc", nullptr},
      {true, "Ext", 9998, RotationResult::kRotated, "Ext_9998.plc", "Ext_9999.plc"},
  };
  // One megabyte of frames pushes each first file to 1,000,064 bytes, over the limit, and
  // CheckLimits then decides what happens. A single file stops at the limit, while a series
  // rotates to the next index unless it already sits at 9999, and an external name numbers its
  // series the same way. The folder is emptied for each case so that earlier files do not change
  // the names.
  for (const auto& c : cases) {
    fs::remove_all(dir.path);
    fs::create_directories(dir.path);
    CRecordWriter w;
    RecordConfig cfg;
    cfg.folder = dir.Str();
    cfg.baseName = "R";
    cfg.externalName = c.external;
    cfg.multiFile = c.multi;
    cfg.maxFileSizeMB = 1;
    w.Configure(cfg);
    ASSERT_TRUE(w.OpenRecordFile(c.startIndex));
    ASSERT_TRUE(w.Write(mb.data(), mb.size()));
    EXPECT_EQ(w.CheckLimits(), c.first) << c.firstName;
    ASSERT_TRUE(fs::exists(dir.path / c.firstName));
    if (c.nextName != nullptr) {
      EXPECT_EQ(w.fileIndex, c.startIndex + 1);
      EXPECT_TRUE(fs::exists(dir.path / c.nextName));
      // The finished file kept its frames and got its byte count.
      auto first = ReadAll(dir.path / c.firstName);
      ASSERT_EQ(first.size(), 1000064u);
      // The finished header stores the frame byte count, 1,000,000, as the 32-bit word at byte 26.
      EXPECT_EQ(ReadU32(&first[26]), 1000000u);
    }
    w.FinishRecordFile();
  }
}

}  // namespace

namespace {
// A disk that is full from the first byte: the file is created, nothing can be written into it.
class CNoSpaceIo final : public RecordFileIo {
 public:
  // Creating, finishing and the open state go to the stdio io, so the file really appears on disk,
  // and only Append fails, writing nothing and setting the error text.
  CNoSpaceIo() : inner(MakeStdioRecordFileIo()) {}
  bool Create(const std::string& path, std::string& error) override { return inner->Create(path, error); }
  size_t Append(const void*, size_t, std::string& error) override {
    error = "No space left on device";
    return 0;
  }
  bool Finish(const uint8_t* header, uint64_t length, std::string& error) override {
    return inner->Finish(header, length, error);
  }
  bool IsOpen() const override { return inner->IsOpen(); }

 private:
  std::unique_ptr<RecordFileIo> inner;
};
}  // namespace

TEST(RecordWriter, KeepsExistingFilesTheExtensionAsGivenAndNoEmptyFileOnAFullDisk) {
  TempFolder dir;
  RecordConfig cfg;
  cfg.folder = dir.Str();
  cfg.baseName = "Cap";
  cfg.extension = ".PLC";
  cfg.replaceExisting = false;
  {
    CRecordWriter w;
    w.Configure(cfg);
    EXPECT_EQ(w.RecordFileName(1), "Cap.PLC");
    EXPECT_EQ(w.RecordFileName(2), "Cap_0002.PLC");
    // The file holds fifteen bytes, which must stay unchanged after the refused open.
    std::ofstream(dir.path / "Cap.PLC") << "earlier capture";
    // In create-only mode an existing file fails the open with "File exists" in the error text
    // instead of being truncated.
    EXPECT_FALSE(w.OpenRecordFile(1));
    EXPECT_NE(w.LastError().find("File exists"), std::string::npos) << w.LastError();
    EXPECT_EQ(ReadAll(dir.path / "Cap.PLC").size(), 15u);
    // Free names are taken as usual.
    EXPECT_TRUE(w.OpenRecordFile(2));
    EXPECT_TRUE(w.FinishRecordFile());
    // Finishing without frames leaves just the 64-byte header.
    EXPECT_EQ(ReadAll(dir.path / "Cap_0002.PLC").size(), 64u);
  }
  for (bool replace : {false, true}) {
    CRecordWriter w(std::make_unique<CNoSpaceIo>());
    cfg.replaceExisting = replace;
    cfg.baseName = "Full";
    w.Configure(cfg);
    // Every append fails, so the header cannot be written. Whether or not replacing is allowed,
    // the open must fail with the io's error and leave no Full.PLC behind.
    EXPECT_FALSE(w.OpenRecordFile(1));
    EXPECT_NE(w.LastError().find("No space left on device"), std::string::npos) << w.LastError();
    EXPECT_FALSE(fs::exists(dir.path / "Full.PLC")) << "replace " << replace;
  }
}

// The record name as another program set it: a second Run, or a series, never truncates an earlier file.
TEST(RecordWriter, AnExternalNameInUseMovesToTheNextFreeOneForEveryFileOfTheSeries) {
  TempFolder dir;
  for (bool multi : {false, true}) {
    RecordConfig cfg;
    cfg.folder = dir.Str();
    cfg.externalName = multi ? "series" : "bench";
    cfg.multiFile = multi;
    cfg.replaceExisting = false;
    for (int run = 1; run <= 3; ++run) {
      CRecordWriter w;
      w.Configure(cfg);
      const RecordNameChoice plan = PlanRecordName(w, true);
      // The name is free on the first run. Later runs get kUseNext with the next free name, which
      // WithNextRecordName applies while keeping replaceExisting off. For a series the whole run,
      // rotation included, moves to the new name.
      if (plan.step == RecordNameChoice::Step::kUseNext) w.Configure(WithNextRecordName(cfg, plan));
      EXPECT_FALSE(w.Config().replaceExisting);
      ASSERT_TRUE(w.OpenRecordFile(1)) << w.LastError();
      const std::vector<uint8_t> frame(64, static_cast<uint8_t>(run));
      ASSERT_TRUE(w.Write(frame.data(), frame.size()));
      if (multi) {
        ASSERT_TRUE(w.OpenRecordFile(2)) << w.LastError();  // a rotation
        ASSERT_TRUE(w.Write(frame.data(), frame.size()));
      }
      ASSERT_TRUE(w.FinishRecordFile());
    }
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"bench-2.plc", "bench-3.plc", "bench.plc", "series-2_0001.plc",
                                             "series-2_0002.plc", "series-3_0001.plc", "series-3_0002.plc",
                                             "series_0001.plc", "series_0002.plc"}));
  // Every file holds the 64-byte header and one 64-byte frame, so none was truncated or
  // overwritten.
  for (const std::string& n : names) EXPECT_EQ(ReadAll(dir.path / n).size(), 128u) << n;
}

// A symlink planted under the record name is never written through: not when the name is taken only while
// free, not when the user said Replace (the link itself goes, the file it points at stays).
TEST(RecordWriter, NeverWritesThroughASymlink) {
  TempFolder dir;
  fs::create_directories(dir.path / "outside");
  const fs::path victim = dir.path / "outside" / "victim.txt";
  // Both modes are tried, with the link's target present and with it missing. Create-only opening
  // refuses and the link stays, while Replace removes the link and writes a regular file in its
  // place. The target keeps its 7 bytes, and a missing target is never created.
  for (bool replace : {false, true}) {
    for (bool dangling : {false, true}) {
      std::ofstream(victim) << "keep me";
      if (dangling) fs::remove(victim);
      fs::remove(dir.path / "Cap.plc");
      fs::create_symlink(victim, dir.path / "Cap.plc");
      RecordConfig cfg;
      cfg.folder = dir.Str();
      cfg.baseName = "Cap";
      cfg.replaceExisting = replace;
      CRecordWriter w;
      w.Configure(cfg);
      const std::string what =
          std::string(replace ? "replace" : "create-only") + (dangling ? " dangling" : "");
      EXPECT_EQ(w.OpenRecordFile(1), replace) << what;
      if (replace) {
        EXPECT_TRUE(w.FinishRecordFile());
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path / "Cap.plc"))) << what;
      } else {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.path / "Cap.plc"))) << what;
      }
      if (dangling) {
        EXPECT_FALSE(fs::exists(victim)) << what;
      } else {
        EXPECT_EQ(ReadAll(victim).size(), 7u) << what;
      }
    }
  }
}

// A Stop right after Run: the file that never got a frame is removed, so no header-only file is left that
// the program's own open refuses; a file with frames stays.
TEST(RecordWriter, ACaptureWithoutFramesLeavesNoFile) {
  TempFolder dir;
  RecordConfig cfg;
  cfg.folder = dir.Str();
  cfg.baseName = "Cap";
  cfg.multiFile = true;
  for (size_t frames : {0u, 1u}) {
    CRecordWriter w;
    w.Configure(cfg);
    ASSERT_TRUE(w.OpenRecordFile(1));
    const std::vector<uint8_t> data(64 * frames, 0x11);
    if (frames != 0) {
      ASSERT_TRUE(w.Write(data.data(), data.size()));
    }
    // FinishCapture reports through removed in both directions. Here it starts true and must turn
    // false for the file with a frame, and in the series check below it starts false and must turn
    // true.
    bool removed = true;
    EXPECT_TRUE(w.FinishCapture(removed));
    EXPECT_EQ(removed, frames == 0);
    EXPECT_EQ(fs::exists(dir.path / "Cap_0001.plc"), frames != 0);
  }
  // A series keeps its earlier members; only the empty last one goes.
  CRecordWriter w;
  cfg.baseName = "Run";
  w.Configure(cfg);
  ASSERT_TRUE(w.OpenRecordFile(1));
  const std::vector<uint8_t> data(64, 0x11);
  ASSERT_TRUE(w.Write(data.data(), data.size()));
  // Opening index 2 finishes Run_0001.plc with its frame, and the empty Run_0002.plc is the file
  // that FinishCapture removes.
  ASSERT_TRUE(w.OpenRecordFile(2));
  bool removed = false;
  EXPECT_TRUE(w.FinishCapture(removed));
  EXPECT_TRUE(removed);
  EXPECT_TRUE(fs::exists(dir.path / "Run_0001.plc"));
  EXPECT_FALSE(fs::exists(dir.path / "Run_0002.plc"));
}

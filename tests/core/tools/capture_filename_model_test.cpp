/*
 * Tests CCaptureFilenameModel, which holds the state behind choosing a capture file name: caption,
 * timestamp and multi-file flags, maximum size and folder. BuildRecordName and a successful
 * ChangeCaption derive recordBaseName and exampleFileName from those fields and nameTime.
 * TakeNameTime and TakeRecordName read the injectable clock. Accept validates size, then name,
 * then folder, and stores the size only when all three pass. LoadFrom, StoreTo and LoadDefaults
 * move the fields to and from AppSettings. The writability checks run against real temporary
 * folders, including a read-only one, and must leave nothing behind.
 */
#include "core/tools/capture_filename_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "core/tools/record_settings_model.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Seconds since 1970 of a local calendar time, so the expected stamp holds in any time zone.
int64_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // -1 lets mktime decide whether daylight saving applies to that date in the local zone.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

// A fresh empty folder, removed with whatever is left in it.
class TempFolder {
 public:
  TempFolder() {
    // Combines a random_device value with a per-process counter so that folders differ within one
    // run and between concurrent runs; remove_all first clears any leftover of the same name.
    path = fs::temp_directory_path() /
           ("qv-capname-" + std::to_string(std::random_device{}()) + "-" + std::to_string(counter++));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ec;
    // Owner permissions are restored first so that a folder made read-only can still be emptied
    // and removed; the error_code overloads keep the destructor from throwing.
    fs::permissions(path, fs::perms::owner_all, ec);
    fs::remove_all(path, ec);
  }
  bool Empty() const { return fs::is_empty(path); }
  std::string Str() const { return path.string(); }
  fs::path path;

 private:
  static inline int counter = 0;
};

// The 64 limit counts characters, not bytes: 64 two-byte sequences (128 bytes) are accepted and 65
// are refused. Reserved path characters, tab and an embedded NUL are refused, and an empty caption
// is taken. On refusal, the caption and base name keep the default that BuildRecordName produced.
TEST(CaptureFilenameModel, CaptionEditRefusesOverlongAndReservedCharacters) {
  const std::string e64(64, 'e');
  std::string accented;  // 64 characters of two bytes each
  for (int i = 0; i < 64; ++i) accented += "\xC3\xA9";
  struct Case {
    std::string text;
    bool taken;
  } cases[] = {
      {"Bench_run-2 (left port)", true},
      {e64, true},
      {e64 + "e", false},
      {accented, true},
      {accented + "\xC3\xA9", false},
      {"", true},
      {"a\\b", false},
      {"a/b", false},
      {"a:b", false},
      {"a*b", false},
      {"a?b", false},
      {"a\"b", false},
      {"a<b", false},
      {"a>b", false},
      {"a|b", false},
      {"a\tb", false},
      {std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) {
    CCaptureFilenameModel m;
    m.BuildRecordName();
    EXPECT_EQ(m.ChangeCaption(c.text), c.taken) << c.text;
    const std::string want = c.taken ? c.text : "PDCapture";
    EXPECT_EQ(m.caption, want) << c.text;
    EXPECT_EQ(m.recordBaseName, want) << c.text;
  }
}

// The timestamp adds "_YYYYMMDD-HHMMSS" to the base name, and the multi-file flag adds "_0001"
// only to the example name, before ".plc".
TEST(CaptureFilenameModel, BaseNameAndExampleName) {
  const int64_t t = LocalTime(2024, 1, 31, 23, 59, 59);
  struct Case {
    bool stamp, multi;
    const char* base;
    const char* example;
  } cases[] = {
      {false, false, "PDCapture", "PDCapture.plc"},
      {false, true, "PDCapture", "PDCapture_0001.plc"},
      {true, false, "PDCapture_20240131-235959", "PDCapture_20240131-235959.plc"},
      {true, true, "PDCapture_20240131-235959", "PDCapture_20240131-235959_0001.plc"},
  };
  for (const Case& c : cases) {
    CCaptureFilenameModel m;
    m.appendTimestamp = c.stamp;
    m.multiCaptureFile = c.multi;
    m.nameTime = t;
    m.BuildRecordName();
    EXPECT_EQ(m.recordBaseName, c.base);
    EXPECT_EQ(m.exampleFileName, c.example);
  }
  // Single-digit fields are padded, and a time the calendar cannot hold is written the fixed way.
  EXPECT_EQ(qv::RecordTimeStamp(LocalTime(2003, 4, 5, 6, 7, 8)), "_20030405-060708");
  EXPECT_EQ(qv::RecordTimeStamp(INT64_MAX), "_000-1--1-1-1");
}

// TakeNameTime stores the clock's value. After the clock moves on, TakeRecordName(false) keeps the
// stored time, while TakeRecordName(true) reads the clock again and also rebuilds exampleFileName.
TEST(CaptureFilenameModel, TakeRecordNameRefreshesTheTimeOnlyWhenAsked) {
  CCaptureFilenameModel m;
  int64_t now = LocalTime(2024, 1, 31, 23, 59, 59);
  m.clock = [&now] { return now; };
  m.appendTimestamp = true;
  m.TakeNameTime();
  m.BuildRecordName();
  now = LocalTime(2024, 2, 1, 0, 0, 5);
  EXPECT_EQ(m.TakeRecordName(false), "PDCapture_20240131-235959");
  EXPECT_EQ(m.TakeRecordName(true), "PDCapture_20240201-000005");
  EXPECT_EQ(m.exampleFileName, "PDCapture_20240201-000005.plc");
}

// The size must be an integer from 1 to 9999 and is checked first; the "10000" row has a bad name
// and folder too and still reports size. An empty caption is always refused, while ".." is refused
// alone but accepted with a timestamp. A missing or empty folder is refused, and a trailing slash
// is fine.
TEST(CaptureFilenameModel, OkChecksSizeThenNameThenFolder) {
  using V = CCaptureFilenameModel::Verdict;
  TempFolder good;
  const std::string missing = (good.path / "not-there").string();
  struct Case {
    const char* size;
    const char* caption;
    bool stamp;
    std::string folder;
    V verdict;
    const char* message;
  } cases[] = {
      {"1", "PDCapture", false, good.Str(), V::kAccepted, ""},
      {"9999", "PDCapture", false, good.Str() + "/", V::kAccepted, ""},
      {"0", "PDCapture", false, good.Str(), V::kMaxFileSizeRange, "Enter an integer between 1 and 9999."},
      {"10000", "", false, "", V::kMaxFileSizeRange, "Enter an integer between 1 and 9999."},
      {"x", "PDCapture", false, good.Str(), V::kMaxFileSizeRange, "Enter an integer."},
      {"100", "", false, good.Str(), V::kEnterFilename, "Enter Filename."},
      {"100", "", true, good.Str(), V::kEnterFilename, "Enter Filename."},
      {"100", "..", false, good.Str(), V::kEnterFilename, "Enter Filename."},
      {"100", "..", true, good.Str(), V::kAccepted, ""},
      {"100", "PDCapture", false, "", V::kFolderNotWritable, qv::kFolderNotWritableText},
      {"100", "PDCapture", false, missing, V::kFolderNotWritable, qv::kFolderNotWritableText},
  };
  for (const Case& c : cases) {
    CCaptureFilenameModel m;
    m.maxFileSizeMB = 55;
    m.appendTimestamp = c.stamp;
    m.folder = c.folder;
    ASSERT_TRUE(m.ChangeCaption(c.caption));
    // Prefilled so the check shows that Accept writes the message every time, including the empty
    // one on acceptance.
    std::string message = "?";
    EXPECT_EQ(m.Accept(c.size, message), c.verdict) << c.size << " " << c.caption << " " << c.folder;
    EXPECT_EQ(message, c.message);
    // maxFileSizeMB keeps its earlier 55 unless the verdict is accepted; ParseDialogInt is
    // dereferenced only for accepted rows, whose sizes parse.
    EXPECT_EQ(m.maxFileSizeMB, c.verdict == V::kAccepted ? *qv::ParseDialogInt(c.size) : 55);
    // The good folder stays empty, so the folder check must remove whatever it writes.
    EXPECT_TRUE(good.Empty());
  }
  EXPECT_FALSE(fs::exists(missing));
}

TEST(CaptureFilenameModel, WritabilityTestOnRealFolders) {
  TempFolder dir;
  // Besides passing, the check must leave the folder empty, fail on an empty path, and not create
  // a missing path while checking it.
  EXPECT_TRUE(qv::IsWritableRecordFolder(dir.Str()));
  EXPECT_TRUE(dir.Empty()) << "the test file is left behind";
  EXPECT_FALSE(qv::IsWritableRecordFolder(""));
  EXPECT_FALSE(qv::IsWritableRecordFolder((dir.path / "missing" / "deeper").string()));
  EXPECT_FALSE(fs::exists(dir.path / "missing"));

  // A plain file where the folder should be.
  std::ofstream(dir.path / "file.txt") << "x";
  EXPECT_FALSE(qv::IsWritableRecordFolder((dir.path / "file.txt").string()));

  // A file that happens to carry the test file's name is not ours: neither emptied nor removed.
  TempFolder other;
  const fs::path existing = other.path / qv::kRecordTestFileName;
  std::ofstream(existing) << "keep me";
  // The check still passes, but the existing file's contents must be unchanged afterwards.
  EXPECT_TRUE(qv::IsWritableRecordFolder(other.Str()));
  std::ifstream in(existing);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
}

#ifndef _WIN32
// Read-only for whoever runs the check. Root writes into any folder whatever its mode, so as root the check
// runs in a child that has given up root.
TEST(CaptureFilenameModel, ReadOnlyFolderFailsAndKeepsNothing) {
  TempFolder dir;
  // Read and execute for everyone, with no write bit anywhere.
  fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  if (::geteuid() != 0) {
    EXPECT_FALSE(qv::IsWritableRecordFolder(dir.Str()));
  } else {
    // The child sets the group before the user because a process that has given up root can no
    // longer change its group. Exit code 77 means it could not give up root, which leads to a
    // skip. _exit keeps the child from running the parent's exit handlers.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
      ::_exit(qv::IsWritableRecordFolder(dir.Str()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a read-only folder passed the writability test";
  }
  // Whichever branch ran, the failed check must not leave a file in the folder.
  EXPECT_TRUE(dir.Empty());
}
#endif

TEST(CaptureFilenameModel, SettingsRoundTripAndDefaults) {
  qv::AppSettings s;
  s.recordFileCaption = "Bench";
  s.recordAppendTimestamp = true;
  s.recordMultiCaptureFile = true;
  s.recordMaxFileSizeMB = 250;
  s.recordDoNotAskAgain = true;
  s.recordFileFolder = "/data/captures";
  CCaptureFilenameModel m;
  m.nameTime = LocalTime(2024, 1, 31, 23, 59, 59);
  // LoadFrom rebuilds the example name at once from the loaded flags and nameTime.
  m.LoadFrom(s);
  EXPECT_EQ(m.exampleFileName, "Bench_20240131-235959_0001.plc");
  qv::AppSettings out;
  m.StoreTo(out);
  EXPECT_EQ(out.recordFileCaption, "Bench");
  EXPECT_TRUE(out.recordAppendTimestamp);
  EXPECT_TRUE(out.recordMultiCaptureFile);
  EXPECT_EQ(out.recordMaxFileSizeMB, 250);
  EXPECT_TRUE(out.recordDoNotAskAgain);
  EXPECT_EQ(out.recordFileFolder, "/data/captures");

  // LoadDefaults resets the caption, flags and size to their defaults (100 MB) and takes the
  // folder from its argument; the example name is rebuilt without a stamp.
  m.LoadDefaults("/home/u/Documents/Quorvane");
  m.StoreTo(out);
  EXPECT_EQ(out.recordFileCaption, "PDCapture");
  EXPECT_FALSE(out.recordAppendTimestamp);
  EXPECT_FALSE(out.recordMultiCaptureFile);
  EXPECT_EQ(out.recordMaxFileSizeMB, 100);
  EXPECT_FALSE(out.recordDoNotAskAgain);
  EXPECT_EQ(out.recordFileFolder, "/home/u/Documents/Quorvane");
  EXPECT_EQ(m.exampleFileName, "PDCapture.plc");
}

}  // namespace

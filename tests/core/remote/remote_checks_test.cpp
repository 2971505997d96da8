/*
 * Tests the two checks a remote request's external record name and folder must pass before use.
 * Each test runs a table of cases through CheckExternalRecordName or CheckExternalRecordFolder and
 * compares the accepted flag, the reason text and the value written to the out parameter. The
 * folder test builds its folders under a per-process temporary root, which it removes at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/remote/remote_target.h"

using namespace qv;
namespace fs = std::filesystem;

// Accepted names come back with a trailing ".plc", in any letter case, removed. Refused names
// include path parts, reserved characters, control characters and invisible format characters. A
// name of 246 characters passes and one of 247 does not, so the length limit lies between the two.
TEST(RemoteChecks, ExternalNameMustBeAPlainFileName) {
  struct Case {
    std::string name;
    bool accepted;
    std::string plain;  // when accepted
  };
  const Case cases[] = {
      {"bench_run-1", true, "bench_run-1"},
      {"bench run 1", true, "bench run 1"},
      {"run.2026.12", true, "run.2026.12"},
      {"capture.plc", true, "capture"},  // the extension is the writer's to add
      {"capture.PLC", true, "capture"},
      {".hidden", true, ".hidden"},
      {"", false, ""},
      {".plc", false, ""},
      {"..", false, ""},
      {".", false, ""},
      {"../escape", false, ""},
      {"/tmp/abs", false, ""},
      {"sub/name", false, ""},
      {"back\\slash", false, ""},
      {"c:drive", false, ""},
      {"what?", false, ""},
      {"star*", false, ""},
      {"new\nline", false, ""},
      {"tab\tname", false, ""},
      {"del\x7fname", false, ""},
      {"invoice\u202Egpj.plc", false, ""},  // right-to-left override: shows as "invoicecplj.gpj"
      {"a\u202Ab", false, ""},
      {"a\u2066b\u2069", false, ""},  // isolates
      {"zero\u200Bwidth", false, ""},
      {"zw\u200Djoiner", false, ""},
      {"bom\uFEFF", false, ""},
      {"soft\u00ADhyphen", false, ""},
      {"c1\u0085next", false, ""},
      {"tag\U000E0041", false, ""},
      {"Messung \u00FCber 5 V", true, "Messung \u00FCber 5 V"},  // letters of any script stay
      {"\u6E2C\u5B9A-\u0394V", true, "\u6E2C\u5B9A-\u0394V"},
      {std::string(246, 'n'), true, std::string(246, 'n')},
      {std::string(247, 'n'), false, ""},
  };
  for (const Case& c : cases) {
    // The out value starts as a sentinel, so the refused branch can show the check left it
    // untouched.
    std::string plain = "unchanged";
    RemoteReply r = CheckExternalRecordName(c.name, plain);
    EXPECT_EQ(r.accepted, c.accepted) << "name \"" << c.name << "\": " << r.reason;
    if (c.accepted) {
      EXPECT_EQ(plain, c.plain);
      EXPECT_TRUE(r.reason.empty());
    } else {
      EXPECT_EQ(plain, "unchanged") << c.name;
      EXPECT_FALSE(r.reason.empty()) << c.name;
    }
  }
}

TEST(RemoteChecks, ExternalFolderMustBeAnExistingWritableAbsoluteFolder) {
  const fs::path root = fs::temp_directory_path() / ("qv-remote-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "ok");
  // A plain file gives the "not a folder" case.
  std::ofstream(root / "file.txt") << "x";

  struct Case {
    std::string folder;
    bool accepted;
    // std::string::find of an empty string returns 0, so the accepted cases with "" pass this
    // check for any reason text.
    const char* says;  // a word of the reason
  };
  const Case cases[] = {
      {(root / "ok").string(), true, ""},
      {(root / "ok").string() + "/", true, ""},
      {"", false, "empty"},
      {"relative/folder", false, "absolute"},
      {".", false, "absolute"},
      {(root / "missing").string(), false, "does not exist"},
      {(root / "file.txt").string(), false, "not a folder"},
  };
  for (const Case& c : cases) {
    std::string usable;
    RemoteReply r = CheckExternalRecordFolder(c.folder, usable);
    EXPECT_EQ(r.accepted, c.accepted) << c.folder << ": " << r.reason;
    EXPECT_NE(r.reason.find(c.says), std::string::npos) << r.reason;
    if (c.accepted) {
      // The trailing-slash case must come back exactly as given, slash included.
      EXPECT_EQ(usable, c.folder);
    }
  }
  // Nothing was left behind by the writability test.
  EXPECT_TRUE(fs::is_empty(root / "ok"));

  if (::geteuid() != 0) {  // the superuser writes anywhere
    fs::create_directories(root / "ro");
    // Read and execute only: the folder exists and can be listed but not written into.
    fs::permissions(root / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    std::string usable;
    RemoteReply r = CheckExternalRecordFolder((root / "ro").string(), usable);
    EXPECT_FALSE(r.accepted);
    EXPECT_NE(r.reason.find("not writable"), std::string::npos) << r.reason;
    // Write permission is restored so that remove_all below can delete the folder.
    fs::permissions(root / "ro", fs::perms::owner_all);
  }
  fs::remove_all(root);
}

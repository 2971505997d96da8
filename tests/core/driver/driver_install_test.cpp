/*
 * Tests the driver installer's result messages, its start-argument check, the udev rule generator
 * and parser, and the udev install backend run inside a scratch root. Helpers read and write files
 * byte for byte and build the rule the default probe ids generate. The UdevBackend fixture builds
 * a rules folder, a sysfs-style device and shell commands that append to a log, then runs
 * RunInstall through a fresh CUdevInstallBackend. Install tests compare the installed file with
 * DefaultRule, the log with the expected reload and trigger lines, and outcomes with the text
 * MessageForResult gives. Fixture tests change the process's current directory, so TearDown
 * restores it before deleting the root.
 */
#include "core/driver/driver_install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/driver/udev_rules.h"
#include "core/settings/usb_ids.h"

namespace {

namespace fs = std::filesystem;
using namespace qv::driver;
using namespace std::string_literals;

// Resolved from QV_TEST_DATA_DIR two levels up. The fixture copies this file as its package, so it
// must exist and equal the generated rule.
const fs::path kShippedRules =
    fs::path(QV_TEST_DATA_DIR) / ".." / ".." / "installer" / "driver" / "70-quorvane.rules";

// Binary mode keeps CR and NUL bytes, so comparisons see exactly what was written. A file that
// cannot be opened yields an empty string.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
// The temporary stream truncates the file and is closed at the end of the statement, so the text
// is on disk before the next line reads it.
void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The default ids go through the same ParseRuleIds the installer uses. EXPECT is used because
// ASSERT cannot return a value; a parse failure still returns a rule, and later comparisons then
// fail.
std::string DefaultRule() {
  std::vector<UsbId> ids;
  EXPECT_TRUE(ParseRuleIds(qv::kDefaultProbeUsbIds, ids));
  return GenerateUdevRule(ids);
}

// Rows cover each branch. For result 0, the first flag gives reboot, replugNeeded gives replug,
// and neither gives the plain text; packageDiffers appends a paragraph. For 0xE000020B the replug
// flag gives "connect a device" with an information icon instead. emulated32 of 1 or 0 names the
// other helper, -1 names none. Unlisted codes get lowercase hex and no icon.
TEST(DriverInstall, ResultMessages) {
  const std::string differs =
      "\n\nThe shipped rule file differs from the rule the installer writes; the installer's own was used.";
  const struct {
    InstallOutcome outcome;
    int emulated32;
    std::string text;
    MessageIcon icon;
  } rows[] = {
      {{0, true}, -1, "Driver is installed successfully. Please reboot your PC.", MessageIcon::kWarning},
      {{0, false, true},
       -1,
       "Driver is installed successfully. Please replug the probe.",
       MessageIcon::kWarning},
      {{0}, -1, "Driver is installed successfully.", MessageIcon::kInformation},
      {{0, false, false, true}, -1, "Driver is installed successfully." + differs, MessageIcon::kInformation},
      {{2}, -1, "Driver files not found.", MessageIcon::kError},
      {{3}, -1, "Driver files not found.", MessageIcon::kError},
      {{183}, -1, "Driver has been installed already.", MessageIcon::kInformation},
      {{259}, -1, "Driver has been installed already.", MessageIcon::kInformation},
      {{0xE000020B, true},
       -1,
       "Driver is installed successfully. Please reboot your PC.",
       MessageIcon::kWarning},
      {{0xE000020B, false, true},
       -1,
       "Driver is installed successfully. Please connect a device.",
       MessageIcon::kInformation},
      {{0xE0000235}, 1, "Platform mismatch. Please use \"Instaro64.exe\" instead.", MessageIcon::kError},
      {{0xE0000235}, 0, "Platform mismatch. Please use \"Instaro32.exe\" instead.", MessageIcon::kError},
      {{0xE0000235}, -1, "Platform mismatch.", MessageIcon::kError},
      {{5}, -1, "Driver install error. (error code=5h)", MessageIcon::kNone},
      {{0xE0000247}, -1, "Driver install error. (error code=e0000247h)", MessageIcon::kNone},
  };
  for (const auto& r : rows) {
    const ResultMessage m = MessageForResult(r.outcome, r.emulated32);
    // The result code identifies the failing row.
    EXPECT_EQ(m.text, r.text) << r.outcome.result;
    EXPECT_EQ(m.icon, r.icon) << r.outcome.result;
  }
}

TEST(DriverInstall, StartedByTheApplicationOnlyWithTheExactArgument) {
  // Only the exact, case-sensitive argument counts: no surrounding spaces, extra words or
  // truncation.
  EXPECT_TRUE(IsStartedByApplication("FromPLApp"));
  for (const char* other :
       {"", "fromplapp", "FROMPLAPP", "FromPLApp ", " FromPLApp", "FromPLApp x", "FromPLAp"})
    EXPECT_FALSE(IsStartedByApplication(other)) << other;
}

// Byte equality with the generated rule keeps the shipped file and the installer's output from
// drifting apart.
TEST(UdevRules, ShippedFileIsTheGeneratedRule) {
  const std::string text = Read(kShippedRules);
  EXPECT_EQ(text, DefaultRule()) << kShippedRules;
  std::vector<UdevRule> rules;
  std::string error;
  ASSERT_TRUE(ParseUdevRules(text, rules, error)) << error;
  // The uaccess grant covers exactly the default probe ids, no more and no fewer.
  EXPECT_EQ(UaccessIds(rules), qv::ParseUsbIds(qv::kDefaultProbeUsbIds));
  // ASSERT, because rules[0] is indexed below.
  ASSERT_EQ(rules.size(), 1u);
  // The seat's user through uaccess; group plugdev for a bench reached over SSH.
  const auto has = [&](const char* key, const char* op, const char* value) {
    // True when some key of the single rule matches key, operator and value exactly.
    return std::any_of(rules[0].begin(), rules[0].end(),
                       [&](const UdevKey& k) { return k.key == key && k.op == op && k.value == value; });
  };
  EXPECT_TRUE(has("TAG", "+=", "uaccess"));
  EXPECT_TRUE(has("GROUP", "=", "plugdev"));
  EXPECT_TRUE(has("MODE", "=", "0660"));
  // udev's own reading, where this system has a udevadm that can verify.
  if (system("udevadm verify --help >/dev/null 2>&1") == 0) {
    EXPECT_EQ(system(("udevadm verify '" + kShippedRules.string() + "' >/dev/null").c_str()), 0);
  }
}

TEST(UdevRules, ReadAsUdevReadsThem) {
  std::vector<UdevRule> rules;
  std::string error;
  // Covers a comment, a blank line, a backslash continuation joining two lines and a CRLF ending;
  // the result is one rule of four keys.
  ASSERT_TRUE(ParseUdevRules(
      "# c\n\nSUBSYSTEM==\"usb\", \\\n  ATTRS{idVendor}==\"abcd\", ATTRS{idProduct}==\"0001\", "
      "TAG+=\"uaccess\"\r\n",
      rules, error))
      << error;
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].size(), 4u);
  // The hex strings "abcd" and "0001" become {0xABCD, 1}, so the case of hex digits does not
  // matter.
  EXPECT_EQ((UaccessIds(rules)), (std::vector<UsbId>{{0xABCD, 1}}));

  // A comment never swallows the next line; a lone CR and a NUL end lines.
  for (const std::string& text :
       {std::string("# note \\\nRUN+=\"/bin/sh -c id\"\n"), std::string("# note\rRUN+=\"/bin/sh -c id\"\n"),
        "# note\0RUN+=\"/bin/sh -c id\"\n"s}) {
    // A trailing backslash on a comment, a lone CR and a NUL each end the comment, so RUN parses
    // as its own rule. The s suffix keeps the NUL; a plain char pointer would stop at it.
    ASSERT_TRUE(ParseUdevRules(text, rules, error)) << error;
    ASSERT_EQ(rules.size(), 1u) << text;
    EXPECT_EQ(rules[0][0].key, "RUN");
  }
  for (const char* bad : {"SUBSYSTEM==usb", "SUBSYSTEM \"usb\"", "ATTR{idVendor==\"1\"", "A==\"1\" B==\"2\"",
                          "SUBSYSTEM==\"usb"}) {
    EXPECT_FALSE(ParseUdevRules(bad, rules, error)) << bad;
    EXPECT_NE(error.find("line 1"), std::string::npos);
  }
}

TEST(UdevRules, RuleIdsAreExactlyFourHexDigitsEach) {
  std::vector<UsbId> ids;
  // Hex is read in any case and formatted in lowercase. Surrounding spaces are trimmed, commas,
  // semicolons and spaces separate entries, and a repeated id is kept once, giving 2 here.
  ASSERT_TRUE(ParseRuleIds("1209:5AF0", ids));
  EXPECT_EQ(ids, (std::vector<UsbId>{{0x1209, 0x5af0}}));
  EXPECT_EQ(FormatRuleId(ids[0]), "1209:5af0");
  ASSERT_TRUE(ParseRuleIds(" 1209:5af0, 1d50:6089;1209:5af0 ", ids));
  EXPECT_EQ(ids.size(), 2u);
  std::string many;
  // Builds kMaxRuleIds + 1 distinct entries, one over the limit, so the list fails on its count
  // alone. The decimal numbers from 1000 stay four valid hex digits while below 10000.
  for (int i = 0; i <= static_cast<int>(kMaxRuleIds); ++i) many += "1209:" + std::to_string(1000 + i) + ",";
  for (const std::string& bad :
       {std::string(), std::string(" , "), std::string("1209:5af"), std::string("01209:5af0"),
        std::string("1209-5af0"), std::string("1209:5af0:1"), std::string("*:*"), std::string("12?9:5af0"),
        std::string("1209:5af0,x"), std::string("1209:5af0\"\nRUN+=\"x"), std::string("0x12:5af0"), many}) {
    // Each input is rejected whole; one bad entry, such as a trailing x or an embedded quote and
    // newline, fails the list.
    EXPECT_FALSE(ParseRuleIds(bad, ids)) << bad;
  }
}

// A scratch root: the rules folder, a sysfs device list, and reload commands that only leave a trace.
class UdevBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid and the test name keep concurrent runs apart. remove_all clears what an aborted run
    // left.
    root = fs::temp_directory_path() / ("qv_udev_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "pkg" / "driver");
    fs::create_directories(root / "etc");
    fs::create_directories(root / "sys" / "1-4");
    // Trailing newlines match how sysfs attribute files read.
    Write(root / "sys" / "1-4" / "idVendor", "1209\n");
    Write(root / "sys" / "1-4" / "idProduct", "5af0\n");
    fs::copy_file(kShippedRules, Package());
    s.rulesDir = (root / "etc").string();
    // Nothing exists under usr until a test creates it, so by default no distribution-packaged
    // rule is present.
    s.packagedRule = (root / "usr" / "70-quorvane.rules").string();
    s.usbDevicesDir = (root / "sys").string();
    // The log path is passed as $0 to sh -c, so each command appends its name and, for trigger,
    // its arguments. The log then shows what ran and in what order.
    s.reloadCommand = {"sh", "-c", "echo reload >> \"$0\"", (root / "log").string()};
    s.triggerCommand = {"sh", "-c", "echo trigger \"$@\" >> \"$0\"", (root / "log").string()};
    s.privileged = true;
    s.probeUsbIds = qv::kDefaultProbeUsbIds;
    s.checkedRulesDirs = {s.rulesDir};
    previous = fs::current_path();
    // The installer looks for its rule in the current folder, then in driver/.
    fs::current_path(root / "pkg");
  }
  void TearDown() override {
    // The current folder is inside root, so it is restored before root is removed.
    fs::current_path(previous);
    fs::remove_all(root);
  }
  InstallOutcome Run(unsigned flags = 0) {
    // A new backend on each call, so edits to s between runs take effect.
    CUdevInstallBackend backend(s);
    return RunInstall(backend, flags);
  }
  fs::path Package() const { return root / "pkg" / "70-quorvane.rules"; }
  fs::path Installed() const { return root / "etc" / "70-quorvane.rules"; }
  // -1 asks for no platform hint.
  std::string Message(const InstallOutcome& out) const { return MessageForResult(out, -1).text; }

  fs::path root, previous;
  UdevSettings s;
};

TEST_F(UdevBackend, EveryOutcomeOfTheResultTable) {
  const std::string rule = DefaultRule();
  // One reload, then a trigger matched on the default id's vendor and product alone.
  const std::string told = "reload\ntrigger --attr-match=idVendor=1209 --attr-match=idProduct=5af0\n";
  EXPECT_FALSE(IsDeviceRuleInstalled(qv::kDefaultProbeUsbIds, s));

  // Fresh install: written, udev reloaded and only the probe re-triggered.
  InstallOutcome out = Run();
  EXPECT_EQ(out.result, kResultSuccess);
  EXPECT_FALSE(out.replugNeeded);
  EXPECT_FALSE(out.packageDiffers);
  EXPECT_EQ(Read(Installed()), rule);
  // Mode 0644: owner read and write, everyone else read only.
  EXPECT_EQ(fs::status(Installed()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(Read(root / "log"), told);
  EXPECT_TRUE(IsDeviceRuleInstalled(qv::kDefaultProbeUsbIds, s));
  // The installed rule must match the given ids exactly; a list with one more id, or an empty one,
  // does not match.
  EXPECT_FALSE(IsDeviceRuleInstalled("1209:5af0,1d50:6089", s));
  EXPECT_FALSE(IsDeviceRuleInstalled("", s));

  // The same rule again: already installed, nothing touched; Repair writes it anew.
  EXPECT_EQ(Run().result, kResultAlreadyExists);
  // The unchanged log shows an already-installed run neither reloads nor triggers.
  EXPECT_EQ(Read(root / "log"), told);
  EXPECT_EQ(Run(kInstallRepair).result, kResultSuccess);
  EXPECT_EQ(Read(root / "log"), told + told);

  // A different installed file is kept unless Repair or Force Install says otherwise.
  Write(Installed(), "# the user's own\n");
  out = Run();
  // A foreign file at the rule's path is left as it is, with the already-installed message.
  EXPECT_EQ(out.result, kResultNoMoreItems);
  EXPECT_EQ(Message(out), "Driver has been installed already.");
  EXPECT_EQ(Read(Installed()), "# the user's own\n");
  EXPECT_EQ(Run(kInstallForce).result, kResultSuccess);
  EXPECT_EQ(Read(Installed()), rule);

  // No probe plugged in; udev not reachable: installed, the probe is to be connected / plugged in again.
  fs::remove_all(root / "sys" / "1-4");
  fs::remove(Installed());
  // With no matching device under sys, the rule is still written and the outcome asks for a
  // device.
  out = Run();
  EXPECT_EQ(out.result, kResultNoDeviceInstance);
  EXPECT_EQ(Message(out), "Driver is installed successfully. Please connect a device.");
  fs::create_directories(root / "sys" / "1-4");
  Write(root / "sys" / "1-4" / "idVendor", "1209\n");
  Write(root / "sys" / "1-4" / "idProduct", "5af0\n");
  fs::remove(Installed());
  // A trigger that exits nonzero still leaves the rule written; the outcome then asks for a
  // replug.
  s.triggerCommand = {"false"};
  out = Run();
  EXPECT_EQ(Message(out), "Driver is installed successfully. Please replug the probe.");
  EXPECT_EQ(Read(Installed()), rule);
  // Nothing but the installed rule was written into the rules folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "etc"), fs::directory_iterator()), 1);
}

// Whatever the package holds, the installer writes its own generated rule and reports
// packageDiffers. Package text never reaches the rules folder.
TEST_F(UdevBackend, HostilePackagesAreNeverInstalled) {
  const std::string grant =
      "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"1209\", ATTR{idProduct}==\"5af0\", "
      "TAG+=\"uaccess\"\n";
  const struct {
    const char* name;
    std::string text;
  } rows[] = {
      {"comment joined to RUN", grant + "# note \\\nRUN+=\"/bin/sh -c 'id > /tmp/qv_owned'\"\n"},
      {"RUN after a CR", grant + "# note\rRUN+=\"/bin/sh -c id\"\n"},
      {"RUN after a NUL", grant + "# note\0RUN+=\"/bin/sh -c id\"\n"s},
      {"uaccess for everything", grant + "TAG+=\"uaccess\"\n"},
      {"block devices", grant + "SUBSYSTEM==\"block\", TAG+=\"uaccess\"\n"},
      {"every vendor but one", grant + "ATTR{idVendor}!=\"0000\", TAG+=\"uaccess\"\n"},
      {"glob ids", "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"*\", ATTR{idProduct}==\"*\", TAG+=\"uaccess\"\n"},
      {"mode 0666", grant + "SUBSYSTEM==\"usb\", MODE=\"0666\"\n"},
      {"not a rule at all",
       "\x7f"
       "ELF\x02\x01"},
  };
  const std::string rule = DefaultRule();
  for (const auto& r : rows) {
    fs::remove(Installed());
    Write(Package(), r.text);
    const InstallOutcome out = Run();
    EXPECT_EQ(out.result, kResultSuccess) << r.name;
    EXPECT_TRUE(out.packageDiffers) << r.name;
    EXPECT_EQ(Read(Installed()), rule) << r.name;
  }

  // Files that are not read at all: too large (sparse, 2 GB), a FIFO, a folder. Nothing installed.
  fs::remove(Installed());
  fs::remove(Package());
  Write(Package(), rule);
  // A 2 GiB sparse file looks large without using disk space, so it is refused by its size before
  // being read.
  fs::resize_file(Package(), uint64_t{2} << 30);
  EXPECT_EQ(Run().result, kResultInvalidData);
  fs::remove(Package());
  // Over kMaxPackageBytes by the rule's length, just beyond the limit.
  Write(Package(), rule + std::string(kMaxPackageBytes, '#'));
  EXPECT_EQ(Run().result, kResultInvalidData);
  fs::remove(Package());
  ASSERT_EQ(::mkfifo(Package().c_str(), 0600), 0);
  // Opening a FIFO with no writer could block; this returns with kResultInvalidData.
  EXPECT_EQ(Run().result, kResultInvalidData);  // returns: never waits for a writer
  fs::remove(Package());
  fs::create_directory(Package());
  EXPECT_EQ(Run().result, kResultInvalidData);
  EXPECT_FALSE(fs::exists(Installed()));
  fs::remove(Package());

  // A settings file with ids that are not exactly four hex digits each gets nothing written.
  Write(Package(), rule);
  // Ids from settings are checked even when the package is good; an empty id string also gets
  // kResultInvalidData.
  for (const char* ids : {"1209:5af", "*:*", "1209:5af0\"\nRUN+=\"x", ""}) {
    s.probeUsbIds = ids;
    EXPECT_EQ(Run().result, kResultInvalidData) << ids;
  }
  EXPECT_FALSE(fs::exists(Installed()));
}

TEST_F(UdevBackend, TheRootSideGetsOnlyTheIds) {
  // The elevation program records what it is asked to run, then plays the root side in this process.
  s.privileged = false;
  s.helperProgram = "/opt/q/instaro";
  s.probeUsbIds = "1209:5AF0 1d50:6089";
  // sh receives the argv file as $0, and printf writes each further argument on its own line.
  s.elevateCommand = {"sh", "-c", "printf '%s\\n' \"$@\" > \"$0\"", (root / "argv").string()};
  Write(Package(), "RUN+=\"/bin/sh\"\n");
  const InstallOutcome out = Run();
  EXPECT_EQ(out.result, kResultSuccess);
  // The helper gets its path, the flag and each id, lowercased, split on the space. No package
  // text is passed on.
  EXPECT_EQ(Read(root / "argv"), "/opt/q/instaro\n--apply-udev-rules\n1209:5af0\n1d50:6089\n");
  EXPECT_FALSE(fs::exists(Installed()));  // the recording stand-in wrote nothing

  // Authorisation refused (the elevation program's "dismissed"), or no way to gain the rights.
  s.elevateCommand = {"sh", "-c", "exit 126"};
  // Exit status 126 from the elevation command gives the generic error with code 5h.
  EXPECT_EQ(Message(Run()), "Driver install error. (error code=5h)");
  s.elevateCommand = {"/nonexistent/pkexec"};
  // An elevation program that cannot be started gives kResultNotSupported.
  EXPECT_EQ(Run().result, kResultNotSupported);
  // The root side's exit codes carry every outcome it has.
  for (const InstallOutcome& o : {InstallOutcome{kResultSuccess}, InstallOutcome{kResultSuccess, false, true},
                                  InstallOutcome{kResultAlreadyExists}, InstallOutcome{kResultInvalidData},
                                  InstallOutcome{kResultAccessDenied}}) {
    // HelperExitCode packs an outcome into an exit status and OutcomeOfHelperExit unpacks it.
    // Result and replugNeeded must both survive the round trip.
    const InstallOutcome back = OutcomeOfHelperExit(HelperExitCode(o));
    EXPECT_EQ(back.result, o.result);
    EXPECT_EQ(back.replugNeeded, o.replugNeeded);
  }
}

TEST_F(UdevBackend, PackagedRuleAndRemoval) {
  // Found in driver/ when the current folder has none; neither: "Driver files not found.", nothing written.
  fs::rename(Package(), root / "pkg" / "driver" / "70-quorvane.rules");
  EXPECT_EQ(Run().result, kResultSuccess);
  fs::remove(Installed());
  fs::remove(root / "pkg" / "driver" / "70-quorvane.rules");
  EXPECT_EQ(Message(Run()), "Driver files not found.");
  fs::remove_all(root / "pkg" / "driver");
  // An empty driver/ and a missing driver/ give different results, and the table shows both read
  // "Driver files not found.".
  EXPECT_EQ(Run().result, kResultPathNotFound);
  EXPECT_FALSE(fs::exists(Installed()));
  fs::copy_file(kShippedRules, Package());

  // The distribution's package put the rule in place: nothing is written into /etc, even on Repair.
  fs::create_directories(root / "usr");
  fs::copy_file(kShippedRules, s.packagedRule);
  // A rule at packagedRule makes the install report it exists, even with Repair and Force.
  // ApplyUdevRules, which the root side runs, reports the same.
  EXPECT_EQ(Run(kInstallRepair | kInstallForce).result, kResultAlreadyExists);
  EXPECT_EQ(ApplyUdevRules(s, {{0x1209, 0x5af0}}).result, kResultAlreadyExists);
  EXPECT_FALSE(fs::exists(Installed()));
  fs::remove(s.packagedRule);

  // Removal takes what the installer wrote, under today's name and the earlier one; then there is none.
  EXPECT_EQ(Run().result, kResultSuccess);
  // The rule's earlier name, which removal and install clear; 99-other.rules is not the
  // installer's and stays.
  Write(root / "etc" / "70-pelorin.rules", "old\n");
  Write(root / "etc" / "99-other.rules", "mine\n");
  CUdevInstallBackend backend(s);
  InstallOutcome out = backend.Remove();
  EXPECT_EQ(MessageForRemoval(out).text, "Device rule removed. Replug the probe to end the access it gave.");
  EXPECT_FALSE(fs::exists(Installed()));
  EXPECT_FALSE(fs::exists(root / "etc" / "70-pelorin.rules"));
  EXPECT_EQ(Read(root / "etc" / "99-other.rules"), "mine\n");
  // A second removal finds nothing and says so.
  EXPECT_EQ(MessageForRemoval(backend.Remove()).text, "No device rule of this installer is installed.");
  // An install over an earlier version's rule leaves only the new one.
  Write(root / "etc" / "70-pelorin.rules", "old\n");
  EXPECT_EQ(Run().result, kResultSuccess);
  EXPECT_FALSE(fs::exists(root / "etc" / "70-pelorin.rules"));
}

TEST_F(UdevBackend, UnwritableRulesFolder) {
  const fs::path etc = root / "etc";
  bool locked = false;
  // As non-root, removing the write bit is enough. Root ignores permissions, so chattr +i is
  // tried, and the test skips where the file system lacks the flag.
  if (::geteuid() != 0) {
    fs::permissions(etc, fs::perms::owner_read | fs::perms::owner_exec);
    locked = true;
  } else {
    // Root writes through permissions; an immutable folder stops it where the file system has the flag.
    locked = system(("chattr +i '" + etc.string() + "' 2>/dev/null").c_str()) == 0;
  }
  if (!locked) GTEST_SKIP() << "cannot make a folder unwritable here";
  const InstallOutcome out = Run();
  // Undone right after Run, so TearDown's remove_all can delete the folder.
  if (::geteuid() == 0) system(("chattr -i '" + etc.string() + "'").c_str());
  fs::permissions(etc, fs::perms::owner_all);
  // A denied write gives kResultAccessDenied, shown as the generic error with code 5h.
  EXPECT_EQ(out.result, kResultAccessDenied);
  EXPECT_EQ(Message(out), "Driver install error. (error code=5h)");
  // No partial or temporary file is left behind.
  EXPECT_TRUE(fs::is_empty(etc));
}

}  // namespace

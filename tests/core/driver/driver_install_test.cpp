#include "core/driver/driver_install.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/driver/udev_rules.h"
#include "core/settings/usb_ids.h"

namespace {

namespace fs = std::filesystem;
using namespace qv::driver;

const fs::path kShippedRules =
    fs::path(QV_TEST_DATA_DIR) / ".." / ".." / "installer" / "driver" / "pelorin.rules";

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

TEST(DriverInstall, ResultMessages) {
  const struct {
    uint32_t result;
    bool reboot;
    int emulated32;
    const char* text;
    MessageIcon icon;
  } rows[] = {
      {0, true, -1, "Driver is installed successfully. Please reboot your PC.", MessageIcon::kWarning},
      {0, false, -1, "Driver is installed successfully.", MessageIcon::kInformation},
      {2, false, -1, "Driver files not found.", MessageIcon::kError},
      {3, false, -1, "Driver files not found.", MessageIcon::kError},
      {183, false, -1, "Driver has been installed already.", MessageIcon::kInformation},
      {259, false, -1, "Driver has been installed already.", MessageIcon::kInformation},
      {0xE000020B, true, -1, "Driver is installed successfully. Please reboot your PC.",
       MessageIcon::kWarning},
      {0xE000020B, false, -1, "Driver is installed successfully. Please connect a device.",
       MessageIcon::kInformation},
      {0xE0000235, false, 1, "Platform mismatch. Please use \"Instaro64.exe\" instead.", MessageIcon::kError},
      {0xE0000235, false, 0, "Platform mismatch. Please use \"Instaro32.exe\" instead.", MessageIcon::kError},
      {0xE0000235, false, -1, "Platform mismatch.", MessageIcon::kError},
      {5, false, -1, "Driver install error. (error code=5h)", MessageIcon::kNone},
      {0xE0000247, false, -1, "Driver install error. (error code=e0000247h)", MessageIcon::kNone},
  };
  for (const auto& r : rows) {
    const ResultMessage m = MessageForResult(r.result, r.reboot, r.emulated32);
    EXPECT_EQ(m.text, r.text) << r.result;
    EXPECT_EQ(m.icon, r.icon) << r.result;
  }
}

TEST(DriverInstall, StartedByTheApplicationOnlyWithTheExactArgument) {
  EXPECT_TRUE(IsStartedByApplication("FromPLApp"));
  for (const char* other :
       {"", "fromplapp", "FROMPLAPP", "FromPLApp ", " FromPLApp", "FromPLApp x", "FromPLAp"})
    EXPECT_FALSE(IsStartedByApplication(other)) << other;
}

TEST(UdevRules, ShippedFileGrantsExactlyTheProbeIds) {
  const std::string text = Read(kShippedRules);
  ASSERT_FALSE(text.empty()) << kShippedRules;
  std::vector<UdevRule> rules;
  std::string error;
  ASSERT_TRUE(ParseUdevRules(text, rules, error)) << error;
  EXPECT_EQ(UaccessIds(rules), qv::ParseUsbIds(qv::kDefaultProbeUsbIds));
  EXPECT_TRUE(CheckPackageRules(text, error)) << error;
  for (const UdevRule& rule : rules) {
    ASSERT_FALSE(rule.empty());
    EXPECT_EQ(rule[0].key, "SUBSYSTEM");
    EXPECT_EQ(rule[0].value, "usb");
  }
  // udev's own reading, where this system has a udevadm that can verify.
  if (system("udevadm verify --help >/dev/null 2>&1") == 0) {
    EXPECT_EQ(system(("udevadm verify '" + kShippedRules.string() + "' >/dev/null").c_str()), 0);
  }
}

TEST(UdevRules, ParserAndPackageCheck) {
  std::vector<UdevRule> rules;
  std::string error;
  ASSERT_TRUE(ParseUdevRules(
      "# c\n\nSUBSYSTEM==\"usb\", \\\n  ATTRS{idVendor}==\"abcd\", ATTRS{idProduct}==\"0001\", "
      "TAG+=\"uaccess\"\r\n",
      rules, error))
      << error;
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].size(), 4u);
  EXPECT_EQ((UaccessIds(rules)), (std::vector<std::pair<uint16_t, uint16_t>>{{0xABCD, 1}}));

  for (const char* bad : {"SUBSYSTEM==usb", "SUBSYSTEM \"usb\"", "ATTR{idVendor==\"1\"", "A==\"1\" B==\"2\"",
                          "SUBSYSTEM==\"usb"}) {
    EXPECT_FALSE(ParseUdevRules(bad, rules, error)) << bad;
    EXPECT_NE(error.find("line 1"), std::string::npos);
  }
  // Nothing that runs programs, renames, or writes attributes is installed with root rights.
  const std::string grant = "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"1209\", ATTR{idProduct}==\"5af0\", ";
  EXPECT_TRUE(CheckPackageRules(grant + "TAG+=\"uaccess\"", error)) << error;
  for (const char* extra :
       {"RUN+=\"/bin/sh -c id\"", "PROGRAM==\"/bin/x\"", "IMPORT{program}=\"x\"", "MODE=\"0666\"",
        "ATTR{power/control}=\"on\"", "OWNER=\"root\"", "TAG+=\"systemd\""}) {
    EXPECT_FALSE(CheckPackageRules(grant + "TAG+=\"uaccess\", " + extra, error)) << extra;
  }
  EXPECT_FALSE(CheckPackageRules("SUBSYSTEM==\"usb\", TAG+=\"uaccess\"", error));  // grants no id
}

// A scratch root: the rules folder, a sysfs device list, and reload commands that only leave a trace.
class UdevBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("qv_udev_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root);
    fs::create_directories(root / "pkg" / "driver");
    fs::create_directories(root / "etc");
    fs::create_directories(root / "sys" / "1-4");
    Write(root / "sys" / "1-4" / "idVendor", "1209\n");
    Write(root / "sys" / "1-4" / "idProduct", "5af0\n");
    fs::copy_file(kShippedRules, root / "pkg" / "pelorin.rules");
    s.rulesDir = (root / "etc").string();
    s.usbDevicesDir = (root / "sys").string();
    s.reloadCommand = {"sh", "-c", "echo reload >> \"$0\"", (root / "log").string()};
    s.triggerCommand = {"sh", "-c", "echo trigger >> \"$0\"", (root / "log").string()};
    s.privileged = true;
    s.checkedRulesDirs = {s.rulesDir};
    previous = fs::current_path();
    fs::current_path(root / "pkg");
  }
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(root);
  }
  InstallOutcome Run(unsigned flags = 0) {
    CUdevInstallBackend backend(s);
    return RunInstall(backend, flags);
  }
  fs::path Installed() const { return root / "etc" / "70-pelorin.rules"; }

  fs::path root, previous;
  UdevSettings s;
};

TEST_F(UdevBackend, EveryOutcomeOfTheResultTable) {
  const std::string shipped = Read(kShippedRules);
  EXPECT_FALSE(IsDeviceRuleInstalled(qv::kDefaultProbeUsbIds, s));

  // Fresh install: copied, udev reloaded and re-triggered, the plugged-in probe gets the rule.
  InstallOutcome out = Run();
  EXPECT_EQ(out.result, kResultSuccess);
  EXPECT_FALSE(out.rebootNeeded);
  EXPECT_EQ(Read(Installed()), shipped);
  EXPECT_EQ(fs::status(Installed()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(Read(root / "log"), "reload\ntrigger\n");
  EXPECT_TRUE(IsDeviceRuleInstalled(qv::kDefaultProbeUsbIds, s));
  EXPECT_FALSE(IsDeviceRuleInstalled("1209:5af0,1d50:6089", s));
  EXPECT_FALSE(IsDeviceRuleInstalled("", s));

  // The same file again: already installed, nothing touched; Repair installs it anew.
  EXPECT_EQ(Run().result, kResultAlreadyExists);
  EXPECT_EQ(Read(root / "log"), "reload\ntrigger\n");
  EXPECT_EQ(Run(kInstallRepair).result, kResultSuccess);
  EXPECT_EQ(Read(root / "log"), "reload\ntrigger\nreload\ntrigger\n");

  // A different installed file is kept unless Repair or Force Install says otherwise.
  Write(Installed(), "# the user's own\n");
  out = Run();
  EXPECT_EQ(out.result, kResultNoMoreItems);
  EXPECT_EQ(MessageForResult(out.result, out.rebootNeeded, -1).text, "Driver has been installed already.");
  EXPECT_EQ(Read(Installed()), "# the user's own\n");
  EXPECT_EQ(Run(kInstallForce).result, kResultSuccess);
  EXPECT_EQ(Read(Installed()), shipped);

  // No probe plugged in, and udev not reachable: installed, the probe is to be connected / the PC restarted.
  fs::remove_all(root / "sys" / "1-4");
  fs::remove(Installed());
  out = Run();
  EXPECT_EQ(out.result, kResultNoDeviceInstance);
  EXPECT_FALSE(out.rebootNeeded);
  fs::remove(Installed());
  s.reloadCommand = {"false"};
  out = Run();
  EXPECT_EQ(MessageForResult(out.result, out.rebootNeeded, -1).text,
            "Driver is installed successfully. Please reboot your PC.");
  EXPECT_EQ(Read(Installed()), shipped);
  // Nothing but the installed rule was written into the rules folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "etc"), fs::directory_iterator()), 1);
}

TEST_F(UdevBackend, PackageSearchAndRefusals) {
  // Found in driver/ when the current folder has none.
  fs::rename(root / "pkg" / "pelorin.rules", root / "pkg" / "driver" / "pelorin.rules");
  EXPECT_EQ(Run().result, kResultSuccess);
  fs::remove(Installed());
  // Neither: "Driver files not found.", nothing installed.
  fs::remove(root / "pkg" / "driver" / "pelorin.rules");
  InstallOutcome out = Run();
  EXPECT_EQ(MessageForResult(out.result, out.rebootNeeded, -1).text, "Driver files not found.");
  fs::remove_all(root / "pkg" / "driver");
  EXPECT_EQ(Run().result, kResultPathNotFound);
  EXPECT_FALSE(fs::exists(Installed()));

  // A package that would run programs as root is not installed.
  Write(root / "pkg" / "pelorin.rules", Read(kShippedRules) + "ACTION==\"add\", RUN+=\"/tmp/x\"\n");
  out = Run();
  EXPECT_EQ(out.result, kResultInvalidData);
  EXPECT_EQ(MessageForResult(out.result, out.rebootNeeded, -1).text, "Driver install error. (error code=dh)");
  EXPECT_FALSE(fs::exists(Installed()));
  fs::copy_file(kShippedRules, root / "pkg" / "pelorin.rules", fs::copy_options::overwrite_existing);

  // Authorisation refused (the elevation program's "dismissed"), or no way to gain the rights.
  s.privileged = false;
  s.helperProgram = "/nonexistent/instaro";
  s.elevateCommand = {"sh", "-c", "exit 126"};
  out = Run();
  EXPECT_EQ(MessageForResult(out.result, out.rebootNeeded, -1).text, "Driver install error. (error code=5h)");
  s.elevateCommand = {"/nonexistent/pkexec"};
  EXPECT_EQ(Run().result, kResultNotSupported);
  EXPECT_FALSE(fs::exists(Installed()));
}

TEST_F(UdevBackend, UnwritableRulesFolder) {
  const fs::path etc = root / "etc";
  bool locked = false;
  if (::geteuid() != 0) {
    fs::permissions(etc, fs::perms::owner_read | fs::perms::owner_exec);
    locked = true;
  } else {
    // Root writes through permissions; an immutable folder stops it where the file system has the flag.
    locked = system(("chattr +i '" + etc.string() + "' 2>/dev/null").c_str()) == 0;
  }
  if (!locked) GTEST_SKIP() << "cannot make a folder unwritable here";
  const InstallOutcome out = Run();
  if (::geteuid() == 0) system(("chattr -i '" + etc.string() + "'").c_str());
  fs::permissions(etc, fs::perms::owner_all);
  EXPECT_EQ(out.result, kResultAccessDenied);
  EXPECT_EQ(MessageForResult(out.result, out.rebootNeeded, -1).text, "Driver install error. (error code=5h)");
  EXPECT_TRUE(fs::is_empty(etc));
}

}  // namespace

#pragma once
// Device access for the probe on Linux: the udev rules file "pelorin.rules" that the project ships, read by a
// small parser, installed into the rules folder by the install backend, and checked by the application
// ("is the device rule installed").
//
// Threads: Install runs on the installer's worker thread; the rest is called from any one thread.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/driver/driver_install.h"

namespace qv::driver {

// One key of a rule: KEY{attr} OP "value".
struct UdevKey {
  std::string key;  // with its attribute, e.g. "ATTR{idVendor}"
  std::string op;   // == != = += -= :=
  std::string value;
};
using UdevRule = std::vector<UdevKey>;

// Comments, blank lines and backslash continuations are skipped. False (with the line in `error`) when a
// line is not a comma-separated list of KEY OP "value".
bool ParseUdevRules(const std::string& text, std::vector<UdevRule>& rules, std::string& error);

// The USB ids (vendor, product) of the devices the rules grant the user at the seat (TAG+="uaccess").
std::vector<std::pair<uint16_t, uint16_t>> UaccessIds(const std::vector<UdevRule>& rules);

// A rules file the installer may put in place with root rights: it parses, grants access only by matching
// and tagging (no RUN, PROGRAM, IMPORT, OWNER, GROUP, NAME, SYMLINK, GOTO...), and grants at least one id.
bool CheckPackageRules(const std::string& text, std::string& error);

// Where the rules go and how udev is told. Tests point them at a scratch root.
struct UdevSettings {
  std::string rulesDir = "/etc/udev/rules.d";
  // Before 73-seat-late.rules, which turns the uaccess tag into the user's access.
  std::string installedName = "70-pelorin.rules";
  std::vector<std::string> reloadCommand{"udevadm", "control", "--reload-rules"};
  std::vector<std::string> triggerCommand{"udevadm", "trigger", "--subsystem-match=usb", "--action=change"};
  // Without root rights the copy runs as `elevateCommand helperProgram --apply-udev-rules PACKAGE`.
  std::vector<std::string> elevateCommand{"pkexec"};
  std::string helperProgram;  // absolute path of the installer program
  bool privileged = false;    // running as root: the copy runs in this process
  std::string usbDevicesDir = "/sys/bus/usb/devices";
  std::string probeUsbIds;  // the ids to look for after installing; the package's own when empty
  // Folders the installed check reads.
  std::vector<std::string> checkedRulesDirs{"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d",
                                            "/lib/udev/rules.d"};
};

// The system's settings: the real rules folder, root or not.
UdevSettings SystemUdevSettings(const std::string& helperProgram);

// The root side: checks the package again, copies it into the rules folder (a temporary file renamed into
// place, so udev never reads half a file), reloads the rules and re-triggers USB devices. A reload or trigger
// that fails leaves the rule to the next start: success with rebootNeeded.
InstallOutcome ApplyUdevRules(const UdevSettings& settings, const std::string& packagePath);
// The helper's exit code for an outcome, and back (an exit code has eight bits).
int HelperExitCode(const InstallOutcome& outcome);
InstallOutcome OutcomeOfHelperExit(int exitCode);

// Runs a program (no shell) and waits: its exit code, or -1 when it could not be started or was killed.
int RunProgram(const std::vector<std::string>& argv);

class CUdevInstallBackend : public InstallBackend {
 public:
  explicit CUdevInstallBackend(UdevSettings settings) : settings(std::move(settings)) {}
  std::string PackageName() const override { return "pelorin.rules"; }
  // Identical rule installed: 183, unless Repair; a different one: kept (259) unless Repair or Force
  // Install. After a copy, 0xE000020B when no probe is plugged in.
  InstallOutcome Install(const std::string& path, unsigned flags) override;

 private:
  UdevSettings settings;
};

// The check offered to the application: every id of `probeUsbIds` is granted by an installed rule. False
// when the list is empty or on systems without udev.
bool IsDeviceRuleInstalled(const std::string& probeUsbIds, const UdevSettings& settings = UdevSettings{});

}  // namespace qv::driver

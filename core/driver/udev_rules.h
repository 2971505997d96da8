#pragma once
// Device access for the probe on Linux: the one udev rule "70-quorvane.rules", generated here from the
// probe's USB ids, written into the rules folder by the root side of the installer, compared with the rule
// the package ships, and checked by the application ("is the device rule installed").
//
// The root side never installs a file it was handed: it takes ids (each exactly four hex digits) and writes
// the fixed text of GenerateUdevRule, so no caller can bring its own rule lines to root.
//
// Threads: Install runs on the installer's worker thread; the rest is called from any one thread.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/driver/driver_install.h"

namespace qv::driver {

using UsbId = std::pair<uint16_t, uint16_t>;  // vendor, product

// One key of a rule: KEY{attr} OP "value".
struct UdevKey {
  std::string key;  // with its attribute, e.g. "ATTR{idVendor}"
  std::string op;   // == != = += -= :=
  std::string value;
};
using UdevRule = std::vector<UdevKey>;

// Reads rules as udev does: lines end at LF, CR or NUL; a comment line is dropped before a trailing
// backslash is looked at; other lines ending in a backslash continue on the next. False (with the line in
// `error`) when a line is not a comma-separated list of KEY OP "value".
bool ParseUdevRules(const std::string& text, std::vector<UdevRule>& rules, std::string& error);

// The USB ids of the devices the rules grant the user at the seat (TAG+="uaccess").
std::vector<UsbId> UaccessIds(const std::vector<UdevRule>& rules);

// The ids a rule may be generated for: entries "VVVV:PPPP" (exactly four hex digits each, separated by
// commas, semicolons or blanks), at least one and at most kMaxRuleIds. False on any other entry.
inline constexpr size_t kMaxRuleIds = 16;
bool ParseRuleIds(const std::string& list, std::vector<UsbId>& ids);
// "vvvv:pppp" in lower case, as the root side takes it on its command line.
std::string FormatRuleId(const UsbId& id);

// The rule file's whole text: uaccess for the user at the seat and group plugdev (benches reached over
// SSH), one line per id.
std::string GenerateUdevRule(const std::vector<UsbId>& ids);

// The largest package file the installer reads to compare.
inline constexpr size_t kMaxPackageBytes = 64 * 1024;

// Where the rule goes and how udev is told. Tests point them at a scratch root.
struct UdevSettings {
  std::string rulesDir = "/etc/udev/rules.d";
  // Before 73-seat-late.rules, which turns the uaccess tag into the user's access.
  std::string installedName = "70-quorvane.rules";
  // Names earlier versions installed under; removed with the rule.
  std::vector<std::string> legacyNames{"70-pelorin.rules"};
  // The rule a distribution package put in place: while it is there, nothing is written into rulesDir.
  std::string packagedRule = "/usr/lib/udev/rules.d/70-quorvane.rules";
  std::vector<std::string> reloadCommand{"udevadm", "control", "--reload-rules"};
  // Followed by --attr-match=idVendor=VVVV --attr-match=idProduct=PPPP, once per id: only the probe is
  // re-triggered, not every USB device.
  std::vector<std::string> triggerCommand{"udevadm", "trigger", "--action=change", "--subsystem-match=usb"};
  // Without root rights the write runs as `elevateCommand helperProgram --apply-udev-rules ID...`.
  std::vector<std::string> elevateCommand{"pkexec"};
  std::string helperProgram;  // absolute path of the installer program
  bool privileged = false;    // running as root: the write runs in this process
  std::string usbDevicesDir = "/sys/bus/usb/devices";
  std::string probeUsbIds;  // the ProbeUsbIds setting: the ids the rule grants
  // Folders the installed check reads.
  std::vector<std::string> checkedRulesDirs{"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d",
                                            "/lib/udev/rules.d"};
};

// The system's settings: the real rules folder, root or not, and the ids to grant.
UdevSettings SystemUdevSettings(const std::string& helperProgram, const std::string& probeUsbIds);

// The root side: writes GenerateUdevRule(ids) into the rules folder (a temporary file renamed into place, so
// udev never reads half a file), reloads the rules and re-triggers the probe's ids. Writes nothing while the
// packaged rule is present (kResultAlreadyExists). A reload or trigger that fails leaves the rule to the next
// time the probe is plugged in: success with replugNeeded.
InstallOutcome ApplyUdevRules(const UdevSettings& settings, const std::vector<UsbId>& ids);
// The root side of removing: deletes the installed rule (and the names earlier versions used) and reloads.
// kResultFileNotFound when there was none.
InstallOutcome RemoveUdevRules(const UdevSettings& settings);
// The helper's exit code for an outcome, and back (an exit code has eight bits).
int HelperExitCode(const InstallOutcome& outcome);
InstallOutcome OutcomeOfHelperExit(int exitCode);

// Runs a program (no shell) and waits: its exit code, or -1 when it could not be started or was killed.
int RunProgram(const std::vector<std::string>& argv);

class CUdevInstallBackend : public InstallBackend {
 public:
  explicit CUdevInstallBackend(UdevSettings settings) : settings(std::move(settings)) {}
  std::string PackageName() const override { return "70-quorvane.rules"; }
  // The package at `path` is read (a regular file of at most kMaxPackageBytes, else kResultInvalidData)
  // only to report packageDiffers. The packaged rule present: 183. The generated rule installed: 183 unless
  // Repair; a different one: kept (259) unless Repair or Force Install. After a write, 0xE000020B when no
  // probe is plugged in.
  InstallOutcome Install(const std::string& path, unsigned flags) override;
  // Removes what Install wrote, through the root side.
  InstallOutcome Remove();

 private:
  // `inProcess` when privileged, else the helper with `helperArgs` through the elevation program.
  InstallOutcome AsRoot(const std::vector<std::string>& helperArgs,
                        const std::function<InstallOutcome()>& inProcess);

  UdevSettings settings;
};

// The check offered to the application: every id of `probeUsbIds` is granted by an installed rule. False
// when the list is empty or on systems without udev.
bool IsDeviceRuleInstalled(const std::string& probeUsbIds, const UdevSettings& settings = UdevSettings{});

}  // namespace qv::driver

#pragma once
// The driver installer's rules without a window: the result codes of an installation, the message box each
// one gets, the install backend seam, and the search for the driver package (the current folder, then its
// "driver" subfolder).
//
// Threads: RunInstall runs on the installer's worker thread; everything else is pure.
#include <cstdint>
#include <string>

namespace qv::driver {

// Results, with the values the platforms' driver installers use for them.
enum : uint32_t {
  kResultSuccess = 0,
  kResultFileNotFound = 2,
  kResultPathNotFound = 3,
  kResultAccessDenied = 5,
  kResultInvalidData = 13,  // a package that is not what the project ships
  kResultWriteFault = 29,
  kResultNotSupported = 50,
  kResultAlreadyExists = 183,
  kResultNoMoreItems = 259,              // a different package is installed and was kept
  kResultNoDeviceInstance = 0xE000020B,  // installed; no device present
  kResultPlatformMismatch = 0xE0000235,
};

enum InstallFlags : unsigned { kInstallRepair = 1, kInstallForce = 2 };

struct InstallOutcome {
  uint32_t result = kResultSuccess;
  bool rebootNeeded = false;
  bool replugNeeded = false;    // the rule is in place; the probe takes it when plugged in again
  bool packageDiffers = false;  // the shipped package is not the rule the installer writes
};

// Installs one driver package. Implementations: udev rules on Linux, the driver store on Windows.
class InstallBackend {
 public:
  virtual ~InstallBackend() = default;
  // The package's file name ("70-quorvane.rules", "pelorin.inf").
  virtual std::string PackageName() const = 0;
  // Installs the package at `path` (relative to the current folder or absolute); a missing package gives
  // kResultFileNotFound or kResultPathNotFound.
  virtual InstallOutcome Install(const std::string& path, unsigned flags) = 0;
};

// The worker's installation: the package in the current folder, then in "driver/" when the first is not
// there.
InstallOutcome RunInstall(InstallBackend& backend, unsigned flags);

enum class MessageIcon { kNone, kInformation, kWarning, kError };
struct ResultMessage {
  std::string text;
  MessageIcon icon = MessageIcon::kNone;
};
// The box the installer shows for an outcome. `emulated32`: the installer runs as a 32-bit program on a
// 64-bit system (1), does not (0), or the system cannot tell (-1).
ResultMessage MessageForResult(const InstallOutcome& outcome, int emulated32);

// The line `instaro --remove` prints for the outcome of removing the device rule.
ResultMessage MessageForRemoval(const InstallOutcome& outcome);

// The command line that starts an installation at once: exactly this one argument.
bool IsStartedByApplication(const std::string& commandLine);

}  // namespace qv::driver

/*
 * Runs a driver installation with one fallback location and turns install outcomes into the
 * installer's message boxes and removal lines. RunInstall tries the package name as given and,
 * only on a missing file or path, tries it again under "driver/". MessageForResult picks a base
 * text and icon from the result code and may append a note about a differing package.
 */
#include "core/driver/driver_install.h"

#include "core/util/strfmt.h"

namespace qv::driver {

InstallOutcome RunInstall(InstallBackend& backend, unsigned flags) {
  InstallOutcome out = backend.Install(backend.PackageName(), flags);
  // The second attempt's outcome replaces the first, even when it fails too.
  if (out.result == kResultFileNotFound || out.result == kResultPathNotFound)
    out = backend.Install("driver/" + backend.PackageName(), flags);
  return out;
}

namespace {

ResultMessage BaseMessage(const InstallOutcome& outcome, int emulated32) {
  const char* reboot = "Driver is installed successfully. Please reboot your PC.";
  const uint32_t result = outcome.result;
  switch (result) {
    case kResultSuccess:
      // rebootNeeded is checked before replugNeeded, so a result that needs both asks only for a
      // reboot.
      if (outcome.rebootNeeded) return {reboot, MessageIcon::kWarning};
      if (outcome.replugNeeded)
        return {"Driver is installed successfully. Please replug the probe.", MessageIcon::kWarning};
      return {"Driver is installed successfully.", MessageIcon::kInformation};
    case kResultFileNotFound:
    case kResultPathNotFound:
      return {"Driver files not found.", MessageIcon::kError};
    case kResultAlreadyExists:
    case kResultNoMoreItems:
      return {"Driver has been installed already.", MessageIcon::kInformation};
    case kResultNoDeviceInstance:
      if (outcome.rebootNeeded) return {reboot, MessageIcon::kWarning};
      return {"Driver is installed successfully. Please connect a device.", MessageIcon::kInformation};
    case kResultPlatformMismatch:
      // 1 means a 32-bit installer on a 64-bit system, so it points to the 64-bit installer. 0
      // points to the 32-bit one. -1 or any other value gives the plain text.
      if (emulated32 == 1)
        return {"Platform mismatch. Please use \"Instaro64.exe\" instead.", MessageIcon::kError};
      if (emulated32 == 0)
        return {"Platform mismatch. Please use \"Instaro32.exe\" instead.", MessageIcon::kError};
      return {"Platform mismatch.", MessageIcon::kError};
    default:
      // Codes without their own text, such as access denied or write fault, show in hex with no
      // icon: 29 gives "error code=1dh".
      return {Format("Driver install error. (error code=%xh)", result), MessageIcon::kNone};
  }
}

}  // namespace

ResultMessage MessageForResult(const InstallOutcome& outcome, int emulated32) {
  ResultMessage m = BaseMessage(outcome, emulated32);
  // Said only where the installer wrote its own rule in place of the differing package.
  if (outcome.packageDiffers &&
      (outcome.result == kResultSuccess || outcome.result == kResultNoDeviceInstance))
    m.text +=
        "\n\nThe shipped rule file differs from the rule the installer writes; the installer's own was used.";
  return m;
}

ResultMessage MessageForRemoval(const InstallOutcome& outcome) {
  switch (outcome.result) {
    case kResultSuccess:
      return {"Device rule removed. Replug the probe to end the access it gave.", MessageIcon::kInformation};
    case kResultFileNotFound:
      return {"No device rule of this installer is installed.", MessageIcon::kInformation};
    default:
      // Only success and a missing rule have their own text; any other code is shown in hex with
      // an error icon.
      return {Format("Device rule not removed. (error code=%xh)", outcome.result), MessageIcon::kError};
  }
}

// Exact comparison: no trimming, so a trailing space does not match.
bool IsStartedByApplication(const std::string& commandLine) { return commandLine == "FromPLApp"; }

}  // namespace qv::driver

#include "core/driver/driver_install.h"

#include "core/util/strfmt.h"

namespace qv::driver {

InstallOutcome RunInstall(InstallBackend& backend, unsigned flags) {
  InstallOutcome out = backend.Install(backend.PackageName(), flags);
  if (out.result == kResultFileNotFound || out.result == kResultPathNotFound)
    out = backend.Install("driver/" + backend.PackageName(), flags);
  return out;
}

ResultMessage MessageForResult(uint32_t result, bool rebootNeeded, int emulated32) {
  const char* reboot = "Driver is installed successfully. Please reboot your PC.";
  switch (result) {
    case kResultSuccess:
      if (rebootNeeded) return {reboot, MessageIcon::kWarning};
      return {"Driver is installed successfully.", MessageIcon::kInformation};
    case kResultFileNotFound:
    case kResultPathNotFound:
      return {"Driver files not found.", MessageIcon::kError};
    case kResultAlreadyExists:
    case kResultNoMoreItems:
      return {"Driver has been installed already.", MessageIcon::kInformation};
    case kResultNoDeviceInstance:
      if (rebootNeeded) return {reboot, MessageIcon::kWarning};
      return {"Driver is installed successfully. Please connect a device.", MessageIcon::kInformation};
    case kResultPlatformMismatch:
      if (emulated32 == 1)
        return {"Platform mismatch. Please use \"Instaro64.exe\" instead.", MessageIcon::kError};
      if (emulated32 == 0)
        return {"Platform mismatch. Please use \"Instaro32.exe\" instead.", MessageIcon::kError};
      return {"Platform mismatch.", MessageIcon::kError};
    default:
      return {Format("Driver install error. (error code=%xh)", result), MessageIcon::kNone};
  }
}

bool IsStartedByApplication(const std::string& commandLine) { return commandLine == "FromPLApp"; }

}  // namespace qv::driver

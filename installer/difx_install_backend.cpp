/*
 * Hands the driver package path to DriverPackageInstallW, widening each char and turning forward
 * slashes into backslashes, and returns the raw result code together with the reboot flag.
 */
#include "installer/difx_install_backend.h"

#include <difxapi.h>
#include <windows.h>

#include <string>

qv::driver::InstallOutcome CDifxInstallBackend::Install(const std::string& path, unsigned flags) {
  std::wstring wide(path.begin(), path.end());
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  DWORD difxFlags = 0;
  if (flags & qv::driver::kInstallRepair) difxFlags |= DRIVER_PACKAGE_REPAIR;
  if (flags & qv::driver::kInstallForce) difxFlags |= DRIVER_PACKAGE_FORCE;
  BOOL needReboot = FALSE;
  const DWORD result = DriverPackageInstallW(wide.c_str(), difxFlags, nullptr, &needReboot);
  return {static_cast<uint32_t>(result), needReboot != FALSE};
}

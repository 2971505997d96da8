#pragma once
// CDifxInstallBackend: the driver package "pelorin.inf" installed into the Windows driver store with
// DriverPackageInstallW. Built only on Windows.
#include "core/driver/driver_install.h"

class CDifxInstallBackend : public qv::driver::InstallBackend {
 public:
  std::string PackageName() const override { return "pelorin.inf"; }
  qv::driver::InstallOutcome Install(const std::string& path, unsigned flags) override;
};

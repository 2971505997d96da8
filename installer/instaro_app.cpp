#include "installer/instaro_app.h"

#include <QCoreApplication>

#include "installer/instaro_dlg.h"

#if defined(_WIN32)
#include "installer/difx_install_backend.h"
#else
#include "core/driver/udev_rules.h"
#include "core/settings/settings_keys.h"
#include "core/settings/usb_ids.h"
#include "qtsettings/qt_settings_backend.h"
#endif

bool CInstaroApp::InitInstance() {
  CInstaroDlg dlg(MakeBackend(), arguments.join(QLatin1Char(' ')));
  dlg.exec();
  return false;
}

std::unique_ptr<qv::driver::InstallBackend> CInstaroApp::MakeBackend() {
#if defined(_WIN32)
  return std::make_unique<CDifxInstallBackend>();
#else
  // Without root rights the write is done by this very program, started again through pkexec; the rule
  // grants the ids the analyzer matches probes by (its ProbeUsbIds setting).
  const std::string ids =
      CQtSettingsBackend().ReadString(qv::keys::kProbeUsbIds).value_or(std::string(qv::kDefaultProbeUsbIds));
  return std::make_unique<qv::driver::CUdevInstallBackend>(
      qv::driver::SystemUdevSettings(QCoreApplication::applicationFilePath().toStdString(), ids));
#endif
}

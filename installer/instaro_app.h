#pragma once
// CInstaroApp: the driver installer program — the platform's install backend and the one dialog, run
// modally; the program ends when it closes.
#include <QStringList>
#include <memory>

#include "core/driver/driver_install.h"

class CInstaroApp {
 public:
  // `arguments`: the program's arguments without the program name.
  explicit CInstaroApp(QStringList arguments) : arguments(std::move(arguments)) {}
  // Runs the dialog; false: no message loop follows, the program ends.
  bool InitInstance();

  // The backend of this platform: udev rules on Linux, the driver store on Windows.
  static std::unique_ptr<qv::driver::InstallBackend> MakeBackend();

 private:
  QStringList arguments;
};

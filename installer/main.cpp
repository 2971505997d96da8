// instaro: the driver installer. Usage: instaro [FromPLApp]
// (Internal: `instaro --apply-udev-rules PACKAGE` is the part that runs with root rights through pkexec; it
// copies the checked rules file into the system's rules folder and tells udev, and nothing else.)
#include <QApplication>
#include <cstring>

#include "installer/instaro_app.h"

#if !defined(_WIN32)
#include <unistd.h>

#include "core/driver/udev_rules.h"
#endif

int main(int argc, char** argv) {
#if !defined(_WIN32)
  if (argc == 3 && std::strcmp(argv[1], "--apply-udev-rules") == 0) {
    if (::geteuid() != 0) return qv::driver::kResultAccessDenied;
    // The system's rules folder only: nothing from the caller decides where root writes.
    return qv::driver::HelperExitCode(qv::driver::ApplyUdevRules(qv::driver::UdevSettings{}, argv[2]));
  }
#endif
  QApplication app(argc, argv);
  QStringList args = QApplication::arguments();
  args.removeFirst();
  CInstaroApp instaro(args);
  return instaro.InitInstance() ? QApplication::exec() : 0;
}

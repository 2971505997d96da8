// instaro: the driver installer. Usage: instaro [FromPLApp], or `instaro --remove` to take the device rule
// away again (no window; for benches reached over SSH too).
// (Internal: `instaro --apply-udev-rules VVVV:PPPP...` and `instaro --remove-udev-rules` are the parts that
// run with root rights through pkexec. They take nothing from the caller but the ids, each checked to be
// exactly four hex digits: the rule text is the installer's own.)
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "installer/instaro_app.h"

#if !defined(_WIN32)
#include <unistd.h>

#include "core/driver/udev_rules.h"
#endif

int main(int argc, char** argv) {
#if !defined(_WIN32)
  using namespace qv::driver;
  if (argc >= 2 &&
      (std::strcmp(argv[1], "--apply-udev-rules") == 0 || std::strcmp(argv[1], "--remove-udev-rules") == 0)) {
    if (::geteuid() != 0) return kResultAccessDenied;
    // The system's rules folder only: nothing from the caller decides where root writes or what.
    if (std::strcmp(argv[1], "--remove-udev-rules") == 0)
      return argc == 2 ? HelperExitCode(RemoveUdevRules(UdevSettings{}))
                       : static_cast<int>(kResultInvalidData);
    std::string list;
    for (int i = 2; i < argc; ++i) list += std::string(argv[i]) + " ";
    std::vector<UsbId> ids;
    if (argc < 3 || !ParseRuleIds(list, ids)) return kResultInvalidData;
    return HelperExitCode(ApplyUdevRules(UdevSettings{}, ids));
  }
  if (argc == 2 && std::strcmp(argv[1], "--remove") == 0) {
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    const InstallOutcome out = CUdevInstallBackend(SystemUdevSettings(self, std::string())).Remove();
    std::fprintf(stderr, "%s\n", MessageForRemoval(out).text.c_str());
    return out.result == kResultSuccess || out.result == kResultFileNotFound ? 0 : 1;
  }
#endif
  QApplication app(argc, argv);
  QStringList args = QApplication::arguments();
  args.removeFirst();
  CInstaroApp instaro(args);
  return instaro.InitInstance() ? QApplication::exec() : 0;
}

// quorvane-cli remote: drives a running window over the user's session bus — the external record file name
// and folder, Run, Stop and the automatic export — and watches VBUS attach and detach. The arguments are
// checked here; the bus side is the helper quorvane-cli-remote beside this program (it loads Qt, which no
// other command should pay for), run in this process's place.
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_options.h"

namespace qv::cli {

namespace {

constexpr char kUsage[] = "remote [--window BUSNAME] name FILE | folder DIR | run | stop | export | watch";
constexpr char kHelperName[] = "quorvane-cli-remote";

// Beside the program in the build tree; once installed, in the program's private folder (libexec).
std::filesystem::path HelperPath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const std::filesystem::path beside = self.parent_path() / kHelperName;
#ifdef QV_INSTALLED_HELPER_DIR
  if (!std::filesystem::exists(beside, ec))
    return (self.parent_path() / QV_INSTALLED_HELPER_DIR / kHelperName).lexically_normal();
#endif
  return beside;
}

int RunRemote(const Args& args) {
  CCommandOptions o("remote", kUsage,
                    "Drives the running window over the session bus: the record file name and folder for the "
                    "next captures (name FILE, folder DIR), Run when a name is set (run), clearing both and "
                    "stopping the capture (stop), the automatic export of the current document (export); "
                    "watch prints a line for each VBUS attach and detach until interrupted. Exit 2 when no "
                    "window is running, 3 when the window refused the request (the reason follows).");
  o.Add()("window", "The window at this unique bus name instead of the first window", Text());
  if (int rc = 0; !o.Parse(args, rc)) return rc;
  const std::vector<std::string>& p = o.Positional();
  const std::string usage = std::string("remote: usage: ") + kUsage;
  if (p.empty()) return UsageError(usage);
  static const std::set<std::string> kNoValue = {"run", "stop", "export", "watch"};
  const std::string& request = p[0];
  std::vector<std::string> helperArgs = {kHelperName};
  if (o.Has("window")) {
    helperArgs.push_back("--window");
    helperArgs.push_back(o.Value("window"));
  }
  helperArgs.push_back(request);
  if (request == "name" || request == "folder") {
    if (p.size() < 2 || p[1].empty())
      return UsageError("remote " + request + " needs a " + (request == "name" ? "file name" : "folder"));
    std::string value = p[1];
    if (request == "folder") {
      // The window did not start where this shell stands: a relative folder means this shell's.
      std::error_code ec;
      const std::filesystem::path absolute = std::filesystem::absolute(value, ec);
      if (!ec) value = absolute.lexically_normal().string();
    }
    helperArgs.push_back(value);
    if (p.size() > 2) return UsageError("remote " + request + ": unexpected argument '" + p[2] + "'");
  } else if (kNoValue.count(request) != 0) {
    if (p.size() > 1) return UsageError("remote " + request + ": unexpected argument '" + p[1] + "'");
  } else {
    return UsageError("remote: unknown request '" + request + "' (" + usage.substr(8) + ")");
  }

  const std::filesystem::path helper = HelperPath();
  std::vector<char*> argv;
  for (std::string& a : helperArgs) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(stdout);
  ::execv(helper.c_str(), argv.data());
  return IoError("remote: this build cannot reach a window (" + helper.string() + " is missing)");
}

const Registration kRemote{"remote", kUsage, &RunRemote};

}  // namespace

}  // namespace qv::cli

#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <system_error>

#include "cli/cli_command.h"
#include "cli/cli_document.h"

namespace qv::cli {

namespace {
struct Entry {
  const char* usage;
  RunFn run;
};
std::map<std::string, Entry>& Table() {
  static std::map<std::string, Entry> table;
  return table;
}
}  // namespace

Registration::Registration(const char* name, const char* usage, RunFn run) {
  Table()[name] = Entry{usage, run};
}

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "quorvane-cli: %s\n", message.c_str());
  return code;
}
int UsageError(const std::string& message) { return Fail(1, message); }
int IoError(const std::string& message) { return Fail(2, message); }

bool ParseInt64(const std::string& s, long long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(s.c_str(), &end, 0);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}

bool ParseDouble(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s.c_str(), &end);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}

int RefuseToReplace(const std::string& command, const std::string& path, bool force) {
  std::error_code ec;
  if (force || !std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return 0;
  return IoError(command + ": '" + path + "' exists (--force replaces it)");
}

bool StderrIsTerminal() {
  // Asked per file and per progress line: stderr stays what it was when the program started.
  static const bool terminal = isatty(STDERR_FILENO) != 0;
  return terminal;
}

}  // namespace qv::cli

int main(int argc, char** argv) {
  using namespace qv::cli;
  // Files decoded one after another free and take back the same memory: the heap keeps it rather than
  // handing its top back to the system after each file and faulting it in again for the next.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  // Blocks up to the largest the heap takes (read buffers, a small file's sample list) come from the heap
  // too: a block of its own mapping is unmapped when freed, and on some virtual machines unmapping costs
  // a hypervisor call per page it held, more than decoding a small file.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // Asked for, the usage goes to standard output (it can be paged); after a mistake, to standard error.
  auto usage = [](std::FILE* out) {
    std::fprintf(out, "usage:\n");
    for (const auto& [name, e] : Table()) std::fprintf(out, "  quorvane-cli %s\n", e.usage);
    std::fprintf(out,
                 "  quorvane-cli COMMAND --help\n  quorvane-cli help COMMAND\n  quorvane-cli --version\n");
  };
  if (argc < 2) {
    usage(stderr);
    return 1;
  }
  std::string cmd = argv[1];
  if (cmd == "--version") {
    std::printf("quorvane-cli %s\n", QV_VERSION);
    return 0;
  }
  if (cmd == "help" && argc >= 3) {
    if (argc == 3 && Table().count(argv[2]) != 0) return Table()[argv[2]].run({"--help"});
    return UsageError(std::string("help: no command '") + argv[2] + "' (quorvane-cli --help lists them)");
  }
  if (cmd == "-h" || cmd == "--help" || cmd == "help") {
    usage(stdout);
    return 0;
  }
  auto it = Table().find(cmd);
  if (it == Table().end()) {
    UsageError("unknown command '" + cmd + "'");
    usage(stderr);
    return 1;
  }
  Args args(argv + 2, argv + argc);
  int rc = 0;
  try {
    rc = it->second.run(args);
  } catch (const std::bad_alloc&) {
    // Memory ran out outside the decode's own checks (printing, a buffer of the output): one line, exit 5.
    std::fflush(stdout);
    return Fail(kExitDecodeStopped, cmd + ": out of memory");
  } catch (const std::system_error& e) {
    // A thread (the decode's read-ahead, an export's worker) could not be started.
    std::fflush(stdout);
    return Fail(kExitDecodeStopped, cmd + ": " + e.what());
  }
  // The output covers only part of a record file (memory limit, out of memory): said on stderr already.
  return rc == 0 && DecodeStopped() ? kExitDecodeStopped : rc;
}

// quorvane-cli import IN.sr -o OUT.plc [--cc1 NAME --cc2 NAME] [--force]
// Converts a sigrok session of the CC lines into the record file the probe would have made.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_options.h"
#include "core/import/session_import.h"
#include "core/util/fd.h"

namespace qv::cli {
namespace {

constexpr char kUsage[] = "import IN.sr -o OUT.plc [--cc1 NAME --cc2 NAME] [--force]";

std::string Needs(const std::string& option) {
  if (option == "-o" || option == "--output") return "import: " + option + " needs a file name";
  return "import: " + option + " needs a channel name";
}

// A temporary file is private (0600); the record file gets the mode a plain create would give it.
mode_t CurrentUmask() {
  const mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

int RunImport(const Args& args) {
  CCommandOptions o("import", kUsage,
                    "Converts a sigrok session (.sr) of the CC lines into a record file: the tick divider "
                    "nearest to the sample rate, the probe's frames, and a header naming the session. The "
                    "channels are CC1/CC2 (or CC) by name unless --cc1/--cc2 choose them.");
  o.Add()("o,output", "the record file to write", Text(), "OUT.plc")(
      "cc1", "the logic channel of CC1", Text(), "NAME")("cc2", "the logic channel of CC2", Text(), "NAME")(
      "force", "replace OUT.plc when it exists");
  o.missingValue = Needs;
  if (int rc = 0; !o.Parse(args, rc)) return rc;
  if (o.Positional().empty() || o.Positional()[0].empty())
    return UsageError(std::string("import: usage: ") + kUsage);
  if (o.Positional().size() > 1) return UsageError("import: unexpected argument '" + o.Positional()[1] + "'");
  const std::string input = o.Positional()[0];
  const std::string output = o.Has("output") ? o.Value("output") : std::string();
  if (output.empty()) return UsageError("import: no output file given (-o OUT.plc)");
  qv::SessionImportOptions options;
  if (o.Has("cc1")) options.cc1 = o.Value("cc1");
  if (o.Has("cc2")) options.cc2 = o.Value("cc2");
  const bool force = o.Has("force");
  struct stat st {};
  if (!force && ::lstat(output.c_str(), &st) == 0)
    return IoError("'" + output + "' exists (--force replaces it)");

  // Written beside the output and put in place only when complete, so that a failed import leaves nothing
  // under the output's name.
  std::string temp = output + ".import-XXXXXX";
  CFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.fd < 0) return IoError("cannot create '" + output + "': " + std::strerror(errno));
  const qv::SessionImportReport r = qv::ImportSigrokSession(input, fd.fd, options);
  if (!r.Ok()) {
    ::unlink(temp.c_str());
    return IoError("'" + input + "': " + r.error);
  }
  ::fchmod(fd.fd, 0666 & ~CurrentUmask());
  if (::fsync(fd.fd) != 0 || !fd.Close()) {
    const int err = errno;
    ::unlink(temp.c_str());
    return IoError("cannot write '" + output + "': " + std::strerror(err));
  }
  // Without --force the link refuses a file that appeared meanwhile; with it the rename replaces it.
  const int placed = force ? ::rename(temp.c_str(), output.c_str()) : ::link(temp.c_str(), output.c_str());
  const int err = errno;
  if (placed != 0 || !force) ::unlink(temp.c_str());
  if (placed != 0) {
    if (err == EEXIST) return IoError("'" + output + "' exists (--force replaces it)");
    return IoError("cannot write '" + output + "': " + std::strerror(err));
  }
  std::printf("%s: %s\n", output.c_str(), r.Summary().c_str());
  return 0;
}

const Registration reg{"import", kUsage, &RunImport};

}  // namespace
}  // namespace qv::cli

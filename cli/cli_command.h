#pragma once
// The command table of quorvane-cli. A command lives in its own cmd_NAME.cpp and registers itself with
//   static const qv::cli::Registration reg{"name", "usage line", &RunName};
// and reads its options with CCommandOptions (cli_options.h).
// Run functions return the exit code: 0 success, 1 usage error, 2 input/output error.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace qv::cli {

using Args = std::vector<std::string>;  // the arguments after the command name
using RunFn = int (*)(const Args& args);

struct Registration {
  Registration(const char* name, const char* usage, RunFn run);
};

// One line on stderr starting "quorvane-cli: ", then the exit code to return.
int Fail(int code, const std::string& message);
int UsageError(const std::string& message);  // exit 1
int IoError(const std::string& message);     // exit 2

// The one overwrite rule of the commands that write files: an existing `path` (a dangling link too) is
// replaced only with --force. Returns 0 when the command may write, else the exit code after the error line
// "COMMAND: 'PATH' exists (--force replaces it)".
int RefuseToReplace(const std::string& command, const std::string& path, bool force);

// Runs a worker job to its end as its dialog would, polling it ten times a second: Ctrl+C requests the
// abort, and the job's status text is the progress line on stderr when that is a terminal. `start` false:
// nothing ran. `poll` returns true once the job has ended.
struct WorkerJob {
  std::function<bool()> start;
  std::function<bool(std::string& statusText)> poll;
  std::function<void()> abort;
};
bool RunWorkerJob(const WorkerJob& job);

// Number parsing shared by the commands (C syntax: 0x... is hexadecimal).
bool ParseInt64(const std::string& s, long long& out);
bool ParseDouble(const std::string& s, double& out);
bool StderrIsTerminal();

}  // namespace qv::cli

#pragma once
// Commands that take several record files: each file is read and reported on its own (in parallel with
// --jobs), and the reports are written in argument order as soon as every earlier one is out.
#include <functional>
#include <string>
#include <vector>

#include "cli/cli_options.h"

namespace qv::cli {

// --jobs N: files decoded at once (default: the number of cores).
void AddJobsOption(CCommandOptions& o);
// False with `error` set for a bad value.
bool ReadJobs(const CCommandOptions& o, int& jobs, std::string& error);

// Runs `each(path, out)` for every file, at most `jobs` at a time, and writes each `out` to standard output
// in the order of `files`. `each` returns 0 or an exit code (after its own error line); the files after a
// failed one still run. Returns 0 when all succeeded, else the first failure's code in argument order;
// IoError's code when the output cannot be written.
int ForEachFile(const std::vector<std::string>& files, int jobs,
                const std::function<int(const std::string& path, std::string& out)>& each);

}  // namespace qv::cli

#include "cli/many_files.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "cli/cli_document.h"

namespace qv::cli {

void AddJobsOption(CCommandOptions& o) {
  o.Add()("jobs", "files decoded at once (default: the number of cores)", Text(), "N");
}

bool ReadJobs(const CCommandOptions& o, int& jobs, std::string& error) {
  jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (!o.Has("jobs")) return true;
  long long n = 0;
  if (!ParseInt64(o.Value("jobs"), n) || n < 1 || n > 1024) {
    error = "--jobs '" + o.Value("jobs") + "' is not a number from 1 to 1024";
    return false;
  }
  jobs = static_cast<int>(n);
  return true;
}

int ForEachFile(const std::vector<std::string>& files, int jobs,
                const std::function<int(const std::string& path, std::string& out)>& each) {
  const size_t n = files.size();
  const size_t threads = std::min<size_t>(n, static_cast<size_t>(std::max(jobs, 1)));
  // Files decoded side by side share the cores: each file's decode keeps to its share.
  if (threads > 1)
    SetDecodeThreadShare(
        static_cast<int>(std::max<size_t>(1, std::max(1u, std::thread::hardware_concurrency()) / threads)));
  std::vector<std::string> outs(n);
  std::vector<int> codes(n, 0);
  std::vector<char> done(n, 0);
  std::mutex lock;       // guards the three above and the writer's state below
  size_t written = 0;    // reports out so far, in argument order
  bool writing = false;  // a thread is writing reports (outside the lock)
  int result = 0;
  bool writeFailed = false;  // only the thread writing touches it
  std::atomic<size_t> next{0};
  // Every thread decodes files in turn; whichever finds the next report in order ready writes it and those
  // after it that are ready too, while the others go on decoding. No thread waits for another's file.
  auto work = [&] {
    for (size_t i = next++; i < n; i = next++) {
      std::string out;
      const int rc = each(files[i], out);
      std::unique_lock<std::mutex> g(lock);
      outs[i] = std::move(out);
      codes[i] = rc;
      done[i] = 1;
      if (writing) continue;
      writing = true;
      std::vector<std::string> batch;
      for (;;) {
        for (; written < n && done[written] != 0; ++written) {
          if (codes[written] != 0 && result == 0) result = codes[written];
          batch.push_back(std::move(outs[written]));
        }
        if (batch.empty()) break;
        g.unlock();
        for (const std::string& o : batch)
          if (!writeFailed && !o.empty() && std::fwrite(o.data(), 1, o.size(), stdout) != o.size())
            writeFailed = true;
        if (!writeFailed && std::fflush(stdout) != 0) writeFailed = true;
        batch.clear();
        g.lock();
      }
      writing = false;
    }
  };
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& t : helpers) t.join();
  if (writeFailed) return IoError("cannot write the output");
  return result;
}

}  // namespace qv::cli

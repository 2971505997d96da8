#include "cli/many_files.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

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
  std::vector<std::string> outs(n);
  std::vector<int> codes(n, 0);
  std::vector<char> done(n, 0);  // guarded by lock
  std::mutex lock;
  std::condition_variable finished;
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < n; i = next++) {
      std::string out;
      const int rc = each(files[i], out);
      std::lock_guard<std::mutex> g(lock);
      outs[i] = std::move(out);
      codes[i] = rc;
      done[i] = 1;
      finished.notify_all();
    }
  };
  std::vector<std::thread> workers;
  const size_t threads = std::min<size_t>(n, static_cast<size_t>(std::max(jobs, 1)));
  // With more than one job the workers decode and this thread writes the reports in order.
  if (threads > 1)
    for (size_t t = 0; t < threads; ++t) workers.emplace_back(work);
  int result = 0;
  bool writeFailed = false;
  for (size_t i = 0; i < n; ++i) {
    std::string out;
    int rc = 0;
    if (workers.empty()) {
      rc = each(files[i], out);
    } else {
      std::unique_lock<std::mutex> g(lock);
      finished.wait(g, [&] { return done[i] != 0; });
      out.swap(outs[i]);
      rc = codes[i];
    }
    if (rc != 0 && result == 0) result = rc;
    if (!writeFailed && !out.empty() &&
        (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0))
      writeFailed = true;
  }
  for (std::thread& t : workers) t.join();
  if (writeFailed) return IoError("cannot write the output");
  return result;
}

}  // namespace qv::cli

// Running a core worker job (export, stitch) from the command line.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "cli/cli_command.h"

namespace qv::cli {

namespace {
// Written only by the SIGINT handler and read by the polling loop.
std::atomic<bool> interrupted{false};
extern "C" void OnWorkerInterrupt(int) { interrupted = true; }
}  // namespace

bool RunWorkerJob(const WorkerJob& job) {
  // Cleared for each job, so a Ctrl-C from an earlier job cannot abort this one.
  interrupted = false;
  auto previous = std::signal(SIGINT, OnWorkerInterrupt);
  if (!job.start()) {
    // The previous handler is restored on both exits, including a failed start.
    std::signal(SIGINT, previous);
    return false;
  }
  const bool terminal = StderrIsTerminal();
  std::string status;
  while (true) {
    // After an interrupt, abort is asked for on each poll; the loop still waits until poll reports
    // the end.
    if (interrupted) job.abort();
    if (job.poll(status)) break;
    // \r and \033[K overwrite the previous status line in place.
    if (terminal) std::fprintf(stderr, "\r%s\033[K", status.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::signal(SIGINT, previous);
  if (terminal) std::fprintf(stderr, "\r\033[K");
  return true;
}

}  // namespace qv::cli

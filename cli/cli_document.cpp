#include "cli/cli_document.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/cli_command.h"
#include "core/util/fd.h"

namespace qv::cli {

namespace {
class CTerminalProgress final : public qv::StatusSink {
 public:
  void SetStatusText(const std::string& text) override {
    if (StderrIsTerminal()) std::fprintf(stderr, "\r%s\033[K", text.c_str());
  }
  void ShowMessage(const std::string& text) override {
    std::fprintf(stderr, "quorvane-cli: %s\n", text.c_str());
  }
  ~CTerminalProgress() override {
    if (StderrIsTerminal()) std::fprintf(stderr, "\r\033[K");
  }
};
std::atomic<bool> decodeStopped{false};  // set by any file of the run, on any thread
std::atomic<int> decodeThreadShare{0};
constexpr int kWriterGraceMs = 2000;

bool IsStream(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// Copies a pipe or FIFO to its end into a temporary file that is unlinked at once: the decode needs a file
// it can measure and read again, and nothing is left behind however the program ends. The file stays open
// (and readable as /proc/self/fd/N) until the program exits. Returns that path, or empty with `error` set.
std::string Spool(const std::string& path, uint64_t& bytes, std::string& error) {
  // Non-blocking, so that a FIFO without a writer does not hang the open; reading then blocks as usual
  // (and ends at once when no writer is there).
  const CFd in(path == "/dev/stdin" ? ::dup(STDIN_FILENO)
                                    : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (in.fd < 0) {
    error = std::strerror(errno);
    return {};
  }
  const int flags = ::fcntl(in.fd, F_GETFL);
  if (flags >= 0) ::fcntl(in.fd, F_SETFL, flags & ~O_NONBLOCK);
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quorvane-input-XXXXXX";
  CFd out(::mkostemp(name.data(), O_CLOEXEC));
  if (out.fd < 0) {
    error = std::string("no temporary file for the stream: ") + std::strerror(errno);
    return {};
  }
  ::unlink(name.c_str());
  bytes = 0;
  bool waitedForWriter = false;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      break;
    }
    // A FIFO opened before its writer reads as ended at once; the writer of `cat x >fifo &` may only get
    // to its open a moment later on a busy machine, so an empty start waits a little for one.
    if (n == 0 && bytes == 0 && !waitedForWriter) {
      waitedForWriter = true;
      pollfd p{in.fd, POLLIN, 0};
      int ready = 0;
      do ready = ::poll(&p, 1, kWriterGraceMs);
      while (ready < 0 && errno == EINTR);
      if (ready > 0) continue;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out.fd, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        error = std::string("the temporary copy of the stream: ") + std::strerror(errno);
        break;
      }
      done += w;
    }
    if (!error.empty()) break;
    bytes += static_cast<uint64_t>(n);
  }
  if (!error.empty()) return {};
  return "/proc/self/fd/" + std::to_string(out.Release());
}

}  // namespace

bool DecodeStopped() { return decodeStopped; }

void SetDecodeThreadShare(int threads) { decodeThreadShare = threads; }

int OpenRecordFile(CPLDoc& doc, const std::string& path, bool force, const char* forceHint) {
  static CTerminalProgress progress;
  doc.status = &progress;
  doc.pass.SetDecodeThreadCap(decodeThreadShare);
  // QV_DECODE_THREADS=N: the decode's thread count (1: the calling thread alone), for comparing decodes.
  if (const char* threads = std::getenv("QV_DECODE_THREADS"); threads != nullptr && *threads != '\0')
    doc.pass.SetDecodeThreads(std::max(1, std::min(std::atoi(threads), 64)));
  const std::string source = path == "-" ? std::string("/dev/stdin") : path;
  const std::string shown = path == "-" ? std::string("stdin") : path;
  const std::string name = path == "-" ? shown : "'" + path + "'";
  std::string readable = source;
  if (IsStream(source)) {
    std::string error;
    uint64_t bytes = 0;
    readable = Spool(source, bytes, error);
    if (readable.empty()) return Fail(2, "cannot read " + name + ": " + error);
    if (bytes == 0)
      return Fail(kNotRecordFile, name + ": nothing came through the pipe; it holds no capture");
  }
  if (!doc.OpenDocument(readable, force)) {
    if (!doc.openCheck.ContentRefused()) return Fail(2, "cannot open " + name + ": " + doc.lastError);
    std::string line = name + ": " + doc.lastError;
    if (forceHint != nullptr) line += std::string(" (") + forceHint + " decodes it anyway)";
    return Fail(kNotRecordFile, line);
  }
  progress.SetStatusText("");
  if (doc.openNotice.Stopped()) decodeStopped = true;
  if (doc.openNotice.Any())
    std::fprintf(stderr, "quorvane-cli: %s: %s\n", shown.c_str(), doc.openNotice.text.c_str());
  return 0;
}

}  // namespace qv::cli

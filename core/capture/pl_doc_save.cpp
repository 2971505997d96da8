// Saving a document: the record file is copied to the target when the target is another file, and a trailer
// carrying the markers and the time origin is appended to it. A save either completes or reports failure
// ("Save File Error") with the target left as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "core/capture/frame_format.h"
#include "core/capture/pl_doc.h"
#include "core/util/fd.h"
#include "core/util/strfmt.h"

namespace {

constexpr char kSaveFileError[] = "Save File Error";
constexpr size_t kCopyBlock = 1 << 20;

using qv::CFd;

bool WriteAt(int fd, const uint8_t* p, size_t n, uint64_t at) {
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(at));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
    at += static_cast<uint64_t>(w);
  }
  return true;
}

// Two names for one file (a link, a relative spelling) would make a copy truncate its own source.
bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Trailer blocks: tag 5 (time origin) and tag 16 (forget earlier markers), then one 10-byte entry per marker,
// each followed by an end byte. A block is closed once an entry ends past byte 54, so no entry is split.
class CTrailerWriter {
 public:
  explicit CTrailerWriter(uint64_t timeOrigin) {
    StartBlock();
    block[2] = qv::kTagTimeOrigin;
    block[3] = 8;
    qv::WriteU64(&block[4], timeOrigin);
    block[12] = qv::kTagClearMarkers;
    block[13] = 0;
    pos = 14;
  }

  void Entry(uint8_t tag, uint64_t value) {
    block[pos] = tag;
    block[pos + 1] = 8;
    qv::WriteU64(&block[pos + 2], value);
    pos += 10;
    if (pos < qv::kFrameSize) block[pos] = qv::kTagEnd;
    if (pos > 54) {
      out.insert(out.end(), block.begin(), block.end());
      StartBlock();
    }
  }

  std::vector<uint8_t> Finish() {
    if (pos > 2) out.insert(out.end(), block.begin(), block.end());
    pos = 2;
    return std::move(out);
  }

 private:
  void StartBlock() {
    block.fill(0);
    qv::WriteU16(&block[0], qv::kTagBlockWord);
    pos = 2;
  }

  std::array<uint8_t, qv::kFrameSize> block{};
  int pos = 2;
  std::vector<uint8_t> out;
};

}  // namespace

bool CPLDoc::AppendTrailer(const std::string& target) {
  std::vector<uint8_t> trailer;
  {
    std::lock_guard<std::recursive_mutex> guard(store.Lock());
    CTrailerWriter w(store.TimeOrigin());
    for (const auto& p : store.Packets()) {
      // One entry per marker the message carries, so that a bookmarked message holding marker A keeps both.
      if (p.get() == store.MarkerB()) w.Entry(qv::kTagMarkerB, p->time);
      if (p.get() == store.MarkerA()) w.Entry(qv::kTagMarkerA, p->time);
      if (p->marked) w.Entry(qv::kTagBookmark, p->time);
    }
    uint64_t o = 0, x = 0;
    if (graphMarkers && graphMarkers(o, x)) {
      w.Entry(qv::kTagGraphMarkerO, o + store.TimeOrigin());
      w.Entry(qv::kTagGraphMarkerX, x + store.TimeOrigin());
    }
    trailer = w.Finish();
  }

  CFd file(::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  struct stat st {};
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (file.fd >= 0) errno = EISDIR;
    lastError = std::strerror(errno);
    return false;
  }
  // Readers take whole 64-byte frames from offset 0, so the trailer starts on a frame boundary; a partial
  // frame at the end (a damaged file) is never read and gives way to it.
  const uint64_t length = static_cast<uint64_t>(st.st_size);
  const uint64_t at = length - length % qv::kFrameSize;
  std::vector<uint8_t> tail(length - at);
  if (!tail.empty() && ::pread(file.fd, tail.data(), tail.size(), static_cast<off_t>(at)) !=
                           static_cast<ssize_t>(tail.size())) {
    tail.clear();
  }
  if (WriteAt(file.fd, trailer.data(), trailer.size(), at) && ::fsync(file.fd) == 0 && file.Close())
    return true;

  const int err = errno;
  lastError = std::strerror(err);
  // Leave the file as it was: a half-written trailer would cut the markers of the last complete one.
  CFd undo(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
  if (undo.fd >= 0 && ::ftruncate(undo.fd, static_cast<off_t>(at)) == 0 && !tail.empty()) {
    WriteAt(undo.fd, tail.data(), tail.size(), at);
  }
  errno = err;
  return false;
}

bool CPLDoc::SaveDocument(const std::string& target) {
  auto fail = [this](int err) {
    lastError = std::strerror(err);
    status->ShowMessage(kSaveFileError);
    return false;
  };
  if (target.empty()) return fail(ENOENT);

  std::string source;
  {
    std::lock_guard<std::recursive_mutex> guard(store.Lock());
    source = pass.RecordFile();
  }
  if (source.empty()) {
    // Nothing recorded: the document itself holds no data, so the saved file is empty.
    CFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.fd < 0) return fail(errno);
    if (!out.Close()) return fail(errno);
    modified = false;
    return true;
  }

  // The session an import came from is another program's file: saving never turns it into a record file.
  if (!importedFrom.empty() && SameFile(target, importedFrom)) return fail(EEXIST);

  if (SameFile(target, source)) {
    // Saving onto the record file: it already holds the frames; only changed markers are added.
    if (markersChanged) {
      if (!AppendTrailer(target)) return fail(errno ? errno : EIO);
      markersChanged = false;
    }
    modified = false;
    return true;
  }

  // A write-protected target is not replaced behind the user's back.
  if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) return fail(errno);

  // Copy into a new file beside the target and put it in place only when it is complete, so that a full
  // disk never leaves a truncated target behind.
  CFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) return fail(errno);
  std::string temp;
  int tempFd = -1;
  for (int n = 0; n < 100 && tempFd < 0; ++n) {
    temp = qv::Format("%s.save-%d-%d.tmp", target.c_str(), static_cast<int>(::getpid()), n);
    tempFd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (tempFd < 0 && errno != EEXIST) break;
  }
  if (tempFd < 0) return fail(errno);
  CFd out(tempFd);
  auto discard = [&](int err) {
    out.Close();
    ::unlink(temp.c_str());
    return fail(err);
  };

  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kCopyBlock]);
  if (!buffer) return discard(ENOMEM);
  uint64_t copied = 0;
  for (;;) {
    const ssize_t r = ::read(in.fd, buffer.get(), kCopyBlock);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return discard(errno);
    if (r == 0) break;
    if (!WriteAt(out.fd, buffer.get(), static_cast<size_t>(r), copied)) return discard(errno);
    copied += static_cast<uint64_t>(r);
  }
  if (!out.Close()) return discard(errno);
  if (!AppendTrailer(temp)) return discard(errno ? errno : EIO);
  if (::rename(temp.c_str(), target.c_str()) != 0) return discard(errno);
  markersChanged = false;
  modified = false;
  return true;
}

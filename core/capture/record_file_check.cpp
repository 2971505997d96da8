#include "core/capture/record_file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "core/capture/frame_format.h"
#include "core/util/fd.h"
#include "core/util/strfmt.h"

namespace qv {

namespace {

using Verdict = RecordFileCheck::Verdict;

RecordFileCheck Refuse(Verdict verdict, std::string reason) {
  RecordFileCheck c;
  c.verdict = verdict;
  c.reason = std::move(reason);
  return c;
}

// Why a path that is not a regular file cannot be opened as one.
std::string NotAFileReason(mode_t mode) {
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(mode)) return "Is a pipe or FIFO, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "Is a device, not a file";
  if (S_ISSOCK(mode)) return "Is a socket, not a file";
  return "Is not a regular file";
}

// A frame the probe (or a record file) can hold, judged by the fields whose range is fixed.
bool IsKnownFrame(const uint8_t* frame) {
  const uint16_t word = ReadU16(frame);
  switch (KindOf(frame)) {
    case FrameKind::kTagBlock:
      return true;
    case FrameKind::kSample:
      return (word & 0xF) <= kMaxSamplesPerFrame;
    case FrameKind::kEdge:
      return (word & 0xF) <= 7;
  }
  return false;
}

}  // namespace

RecordFileCheck CheckRecordBytes(const uint8_t* data, size_t n, uint64_t fileSize) {
  n = std::min<size_t>(n, kFrameSize + kRecordCheckSpan);
  if (fileSize == 0) return Refuse(Verdict::NoCapture, "The file is empty; it holds no capture");
  const uint8_t head[2] = {kTagBlockWord & 0xFF, kTagBlockWord >> 8};
  const bool hasHeader = n > 0 && std::memcmp(data, head, std::min<size_t>(n, 2)) == 0;
  if (hasHeader && fileSize < static_cast<uint64_t>(kFrameSize))
    return Refuse(Verdict::NoCapture, "The file holds no capture: it ends inside its header block");

  size_t frames = 0, known = 0, capture = 0;
  for (size_t at = hasHeader ? kFrameSize : 0; at + kFrameSize <= n; at += kFrameSize) {
    const uint8_t* frame = data + at;
    ++frames;
    if (IsKnownFrame(frame)) ++known;
    if (KindOf(frame) != FrameKind::kTagBlock) ++capture;
  }
  // A real capture is all probe frames; random bytes are about three in eight, text about half.
  const bool probeFrames = known * 8 >= frames * 7;
  // A record export is cut out of a capture without a header block: nothing but whole probe frames.
  const bool exportCut =
      !hasHeader && frames > 0 && fileSize % kFrameSize == 0 && IsKnownFrame(data) && probeFrames;
  if (!hasHeader && !exportCut)
    return Refuse(Verdict::NotRecordFile,
                  "Not a record file: it does not begin with a record-file header block");
  if (!probeFrames)
    return Refuse(
        Verdict::NotRecordFile,
        Format("Not a record file: only %zu of its first %zu frames are probe frames", known, frames));
  // Tag blocks alone (a header, trailers) hold nothing to show. Beyond the span looked at, the file is
  // taken to go on as it began.
  if (capture == 0 && fileSize <= n)
    return Refuse(Verdict::NoCapture, "The file holds no capture: no probe frame follows its header block");

  RecordFileCheck c;
  c.size = fileSize;
  c.tailBytes = fileSize % kFrameSize;
  return c;
}

namespace {

// The path rule of CheckRecordPath; on Ok `file` is open for reading and `size` is the file's length.
RecordFileCheck OpenRecordPath(const std::string& path, CFd& file, uint64_t& size) {
  // Look before opening: opening a device or a FIFO may block or have effects of its own.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Refuse(Verdict::Unreadable, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return Refuse(Verdict::NotAFile, NotAFileReason(st.st_mode));
  // Non-blocking, in case the path was swapped for a FIFO meanwhile.
  file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file.fd < 0) return Refuse(Verdict::Unreadable, std::strerror(errno));
  if (::fstat(file.fd, &st) != 0) return Refuse(Verdict::Unreadable, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return Refuse(Verdict::NotAFile, NotAFileReason(st.st_mode));
  size = static_cast<uint64_t>(st.st_size);
  return {};
}

}  // namespace

RecordFileCheck CheckRecordPath(const std::string& path) {
  CFd file(-1);
  uint64_t size = 0;
  RecordFileCheck c = OpenRecordPath(path, file, size);
  if (c.Ok()) c.size = size;
  return c;
}

RecordFileCheck CheckRecordFile(const std::string& path, RecordFileHead* head) {
  CFd file(-1);
  uint64_t size = 0;
  if (RecordFileCheck c = OpenRecordPath(path, file, size); !c.Ok()) return c;

  const size_t want = static_cast<size_t>(std::min<uint64_t>(size, kRecordCheckSpan + kFrameSize));
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[want > 0 ? want : 1]);
  if (!buffer) return Refuse(Verdict::Unreadable, std::strerror(ENOMEM));
  size_t got = 0;
  while (got < want) {
    const ssize_t r = ::read(file.fd, buffer.get() + got, want - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return Refuse(Verdict::Unreadable, std::strerror(errno));
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  // The header block plus the first MiB of frames.
  RecordFileCheck c = CheckRecordBytes(buffer.get(), got, got < want ? got : size);
  if (c.Ok()) {
    c.size = size;
    c.tailBytes = size % kFrameSize;
  }
  if (head != nullptr) {
    head->bytes = std::move(buffer);
    head->count = got;
  }
  return c;
}

}  // namespace qv

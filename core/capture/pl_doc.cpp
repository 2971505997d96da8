#include "core/capture/pl_doc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "core/capture/frame_format.h"
#include "core/capture/frame_parser.h"
#include "core/util/huge_pages.h"
#include "core/util/strfmt.h"

namespace {

constexpr uint64_t kBlockSize = 1 << 20;

// A file descriptor that closes itself.
struct CFd {
  int fd = -1;
  explicit CFd(int f) : fd(f) {}
  ~CFd() {
    if (fd >= 0) ::close(fd);
  }
  CFd(const CFd&) = delete;
  CFd& operator=(const CFd&) = delete;
};

// Up to `want` bytes at offset `at`; fewer at the end of the file or on an error.
uint64_t ReadAt(int fd, uint8_t* into, uint64_t want, uint64_t at) {
  uint64_t got = 0;
  while (got < want) {
    ssize_t r = ::pread(fd, into + got, want - got, static_cast<off_t>(at + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<uint64_t>(r);
  }
  return got;
}

}  // namespace

CPLDoc::CPLDoc(const qv::StoreLimits& limits) : store(limits) {}

void CPLDoc::ClearDocument() {
  markersChanged = false;
  store.Clear(*status);
  if (onCleared) onCleared();
  if (onRedraw) onRedraw();
  documentPath.clear();
  modified = false;
}

bool CPLDoc::OpenDocument(const std::string& path) {
  ClearDocument();
  documentPath = path;
  lastError.clear();
  std::lock_guard<std::recursive_mutex> guard(store.Lock());
  store.recordFilePath = path;
  store.pendingTimeOrigin = 0;
  store.bookmarks.clear();
  store.markerATime = store.markerBTime = store.graphMarkerO = store.graphMarkerX = qv::kNone64;
  store.status = status;
  store.Clear(*status);
  status->SetWaitCursor(true);

  bool readable = true;
  {
    CFd probe(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (probe.fd < 0) {
      lastError = std::strerror(errno);
      readable = false;
    } else if (::fstat(probe.fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      lastError = std::strerror(EISDIR);
      readable = false;
    }
  }
  if (readable) {
    ReserveFor(path);
    DecodeToEnd();
  }
  store.timeOrigin = store.pendingTimeOrigin;
  ResolveMarkers();
  status->SetWaitCursor(false);
  status->SetStatusText("Decode completed.");
  if (onRedraw) onRedraw();
  return readable && lastError.empty();
}

void CPLDoc::ReserveFor(const std::string& path) {
  // Growing the sample list by doubling makes the system fault in and copy it again and again; an upper
  // bound reserved once is only address space until samples arrive.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || st.st_size <= 0) return;
  const uint64_t frames = static_cast<uint64_t>(st.st_size) / qv::kFrameSize;
  const uint64_t limit = static_cast<uint64_t>(std::max(store.limits.maxSamples, 0)) * 11 / 10 + (3 << 14);
  try {
    store.samples.reserve(static_cast<size_t>(std::min(frames * qv::kMaxSamplesPerFrame, limit)));
    qv::AdviseHugePages(store.samples.data(), store.samples.capacity() * sizeof(CVbusInfo));
  } catch (const std::exception&) {
    // Not fatal: the list grows as it goes.
  }
}

void CPLDoc::DecodeToEnd() {
  // Reading ahead only within this loop: a block read now is decoded by the very next pass.
  readingAhead = !captureRunning;
  samplesBase = nullptr;
  bool end = false;
  while (DecodePass(end) && !end) {
  }
  readingAhead = false;
  WaitForReadAhead();
  readAhead.pos = UINT64_MAX;
}

bool CPLDoc::DecodePass(bool& endReached) {
  endReached = false;
  std::lock_guard<std::recursive_mutex> guard(store.Lock());
  if (store.recordFilePath.empty()) return false;
  CFd file(::open(store.recordFilePath.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return false;
  struct stat st {};
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const uint64_t length = static_cast<uint64_t>(st.st_size);
  const uint64_t pos = store.decodePosition;
  if (length == 0 || length == pos) return false;
  if (length < pos || length - pos < qv::kFrameSize) {
    endReached = true;
    return true;
  }
  if (!readBuffer) readBuffer.reset(new (std::nothrow) uint8_t[kBlockSize]);
  if (!readBuffer) return false;
  if (!captureRunning)
    status->SetStatusText(qv::Format("Decoding... %d%%", static_cast<int>(pos * 100 / length)));

  const uint64_t want = std::min<uint64_t>(length - pos, kBlockSize);
  uint64_t got = 0;
  if (readAhead.pos == pos && readAhead.path == store.recordFilePath) {
    WaitForReadAhead();
    if (readAhead.got == want) {
      std::swap(readBuffer, readAhead.buffer);
      got = want;
    }
  }
  readAhead.pos = UINT64_MAX;
  if (got == 0) got = ReadAt(file.fd, readBuffer.get(), want, pos);
  // A whole block read and more to come: the helper reads the next one while this one is decoded.
  const uint64_t next = pos + got;
  if (readingAhead && got == kBlockSize && length - next >= qv::kFrameSize) {
    WaitForReadAhead();  // its buffer may still be in use
    if (!readAhead.buffer) readAhead.buffer.reset(new (std::nothrow) uint8_t[kBlockSize]);
    const int fd = readAhead.buffer ? ::fcntl(file.fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (fd >= 0) {
      readAhead.path = store.recordFilePath;
      readAhead.pos = next;
      readAhead.got = 0;
      const uint64_t ahead = std::min<uint64_t>(length - next, kBlockSize);
      uint8_t* into = readAhead.buffer.get();
      uint64_t* gotOut = &readAhead.got;
      readAhead.ticket = Helper().Post([fd, into, next, ahead, gotOut] {
        *gotOut = ReadAt(fd, into, ahead, next);
        ::close(fd);
      });
    }
  }
  if (readingAhead) PrefaultSamples();
  store.Trim();
  const uint64_t frames = got / qv::kFrameSize;
  DecodeFrames(readBuffer.get(), frames, pos);
  store.decodePosition = pos + frames * qv::kFrameSize;
  endReached = got < kBlockSize;
  return true;
}

qv::CWorkQueue& CPLDoc::Helper() {
  if (!helper) helper = std::make_unique<qv::CWorkQueue>();
  return *helper;
}

void CPLDoc::WaitForReadAhead() {
  if (helper && readAhead.ticket) helper->WaitFor(readAhead.ticket);
}

void CPLDoc::PrefaultSamples() {
  // The sample list grows into storage reserved up front. Faulting in a fresh page means clearing it, a
  // large part of opening a big file: the helper does it for the next stretch (about two blocks' worth at
  // the rate of the last block) while this block is decoded.
  const std::vector<CVbusInfo>& s = store.samples;
  if (s.data() != samplesBase) {
    samplesBase = s.data();
    samplesReady = samplesAtLastPass = s.size();
  }
  const size_t perBlock = std::max<size_t>(s.size() - samplesAtLastPass, 1024);
  samplesAtLastPass = s.size();
  const size_t target = std::min(s.capacity(), s.size() + 2 * perBlock);
  if (!samplesBase || target <= samplesReady) return;
  char* from = reinterpret_cast<char*>(const_cast<CVbusInfo*>(samplesBase)) + samplesReady * sizeof(CVbusInfo);
  const size_t bytes = (target - samplesReady) * sizeof(CVbusInfo);
  samplesReady = target;
  Helper().Post([from, bytes] { qv::PopulateForWrite(from, bytes); });
}

void CPLDoc::DecodeFrames(const uint8_t* buf, uint64_t frames, uint64_t pos) {
  std::lock_guard<std::recursive_mutex> guard(store.Lock());
  // Tag blocks and samples of the whole block first, so every message finds its samples stored.
  for (uint64_t i = 0; i < frames; ++i) {
    const uint8_t* f = buf + i * qv::kFrameSize;
    switch (qv::KindOf(f)) {
      case qv::FrameKind::kTagBlock: ReadTagBlock(f); break;
      case qv::FrameKind::kSample: qv::ParseSampleFrame(store, f, pos + i * qv::kFrameSize); break;
      case qv::FrameKind::kEdge: break;
    }
  }
  for (uint64_t i = 0; i < frames; ++i) {
    const uint8_t* f = buf + i * qv::kFrameSize;
    if (qv::KindOf(f) == qv::FrameKind::kEdge) qv::ParseEdgeFrame(store, f, pos + i * qv::kFrameSize);
  }
}

void CPLDoc::ReadTagBlock(const uint8_t* block) {
  qv::ForEachTag(block, [this](uint8_t tag, int len, const uint8_t* value) {
    const bool isU64 = len == 8;
    switch (tag) {
      case qv::kTagTimeOrigin:
        if (isU64) store.pendingTimeOrigin = qv::ReadU64(value);
        break;
      case qv::kTagClearMarkers:
        store.bookmarks.clear();
        store.markerATime = store.markerBTime = store.graphMarkerO = store.graphMarkerX = qv::kNone64;
        break;
      case qv::kTagBookmark:
        if (isU64) store.bookmarks.push_back(qv::ReadU64(value));
        break;
      case qv::kTagMarkerA:
        if (isU64) store.markerATime = qv::ReadU64(value);
        break;
      case qv::kTagMarkerB:
        if (isU64) store.markerBTime = qv::ReadU64(value);
        break;
      case qv::kTagGraphMarkerO:
        if (isU64) store.graphMarkerO = qv::ReadU64(value);
        break;
      case qv::kTagGraphMarkerX:
        if (isU64) store.graphMarkerX = qv::ReadU64(value);
        break;
      default:
        break;
    }
    return true;
  });
}

void CPLDoc::ResolveMarkers() {
  std::vector<uint64_t> marks = store.bookmarks;
  std::sort(marks.begin(), marks.end());
  for (auto& p : store.packets) {
    if (p->time == store.markerATime) store.markerA = p.get();
    if (p->time == store.markerBTime) store.markerB = p.get();
    if (std::binary_search(marks.begin(), marks.end(), p->time)) p->marked = true;
  }
}

void CPLDoc::StartCaptureFile(const std::string& path) {
  std::lock_guard<std::recursive_mutex> guard(store.Lock());
  store.recordFilePath = path;
  store.status = status;
  store.Clear(*status);
  markersChanged = false;
  if (onCleared) onCleared();
  DecodeToEnd();
  documentPath = path;
  if (onRedraw) onRedraw();
}

#include "core/tools/export_record.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "core/capture/frame_format.h"
#include "core/tools/export_naming.h"
#include "core/util/new_file.h"

namespace qv {

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool SeekTo(std::FILE* f, uint64_t offset, int whence = SEEK_SET) {
#ifdef _WIN32
  return _fseeki64(f, static_cast<long long>(offset), whence) == 0;
#else
  return fseeko(f, static_cast<off_t>(offset), whence) == 0;
#endif
}

uint64_t Tell(std::FILE* f) {
#ifdef _WIN32
  return static_cast<uint64_t>(_ftelli64(f));
#else
  return static_cast<uint64_t>(ftello(f));
#endif
}

std::string SysError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}
}  // namespace

RecordCut FindRecordCut(const CCaptureStore& store, int64_t rangeStart, int64_t rangeEnd) {
  std::lock_guard<std::recursive_mutex> guard(store.Lock());
  RecordCut cut;
  const CVbusInfo* s = store.SampleAtTime(rangeStart);
  int64_t index = -1;
  const CCCPacket* m = store.PacketAtTime(rangeStart, &index);
  if (s != nullptr && m != nullptr) {
    cut.start = std::min(s->frameOffset, m->firstFrameOffset);
  } else if (s != nullptr) {
    cut.start = s->frameOffset;
  } else if (m != nullptr) {
    cut.start = m->firstFrameOffset;
  }
  s = store.SampleAtTime(rangeEnd);
  m = store.PacketAtTime(rangeEnd);
  if (s != nullptr) cut.end = s->frameOffset + 63;
  if (m != nullptr) cut.end = std::max(cut.end, m->lastByteOffset);

  // Frames are written when they are full, so a message of one line can sit in the file before or after a
  // message of the other line that is earlier in time: every message of the range must lie inside the cut.
  if (cut.end > 0) {
    int64_t i = std::max<int64_t>(index, 0);
    while (i > 0 && store.DisplayTime(store.PacketAt(i - 1)->time) >= rangeStart) --i;
    for (; i < store.PacketCount(); ++i) {
      const CCCPacket* p = store.PacketAt(i);
      if (p == nullptr || store.DisplayTime(p->time) > rangeEnd) break;
      if (store.DisplayTime(p->time) < rangeStart) continue;
      cut.start = std::min(cut.start, p->firstFrameOffset);
      cut.end = std::max(cut.end, p->lastByteOffset);
    }
    // The same for samples: a sample frame may sit anywhere among the edge frames of its block, so every
    // sample of the range counts, not only those at its ends.
    int64_t k = -1;
    store.SampleAtTime(rangeStart, &k);
    for (k = std::max<int64_t>(k, 0); k < store.SampleCount(); ++k) {
      const CVbusInfo* x = store.SampleAt(k);
      if (x == nullptr || store.DisplayTime(x->time) > rangeEnd) break;
      if (store.DisplayTime(x->time) < rangeStart) continue;
      cut.start = std::min(cut.start, x->frameOffset);
      cut.end = std::max(cut.end, x->frameOffset + 63);
    }
  }
  return cut;
}

bool WidenRecordCut(std::FILE* in, RecordCut& cut) {
  if (!SeekTo(in, 0, SEEK_END)) return false;
  const uint64_t fileSize = Tell(in);
  const uint64_t frames = fileSize / kFrameSize;
  // Up to one chunk, no larger than the file: a short file is read through a short buffer.
  const size_t bufferSize =
      static_cast<size_t>(std::clamp<uint64_t>(frames * kFrameSize, kFrameSize, kRecordCopyChunk));
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[bufferSize]);
  if (!block) return false;
  uint8_t* buffer = block.get();
  if (frames == 0 || cut.end < cut.start) return true;
  const size_t blockFrames = bufferSize / kFrameSize;
  cut.start -= cut.start % kFrameSize;

  // Back to the latest frame from which each line's first sub-index-0 frame lies at or before the start and
  // gives a sound time base: a reader starts a line's timing only at such a frame and takes its time stamp as
  // the time of its first counter byte. A first byte that repeats the line's previous byte marks a counter
  // wrap rather than the counter value and would shift the line's times, so such a frame must not be the
  // first of its kind in the cut (a line's very first frame is always sound).
  enum : uint8_t { kNone, kUnknown, kGood, kBad };
  uint64_t earliest[2] = {0, 0};  // frame index of each line's earliest sub-index-0 frame seen so far
  uint8_t state[2] = {kNone, kNone};
  uint8_t earliestFirst[2] = {0, 0};
  bool done = false;
  uint64_t next = cut.start / kFrameSize + 1;  // frames below this index are still to look at
  while (next > 1 && !done) {
    uint64_t first = next > blockFrames ? next - blockFrames : 0;
    size_t n = static_cast<size_t>(next - first);
    if (!SeekTo(in, first * kFrameSize) || std::fread(buffer, kFrameSize, n, in) != n) return false;
    for (size_t i = n; i-- > 0 && !done;) {
      const uint8_t* f = buffer + i * kFrameSize;
      if (first + i == 0 || KindOf(f) != FrameKind::kEdge) continue;
      uint16_t w = ReadU16(f);
      int line = (w >> 14) & 1;
      if (state[line] == kUnknown) state[line] = f[kFrameSize - 1] != earliestFirst[line] ? kGood : kBad;
      if ((w & 0x0F) == 0) {
        earliest[line] = first + i;
        earliestFirst[line] = f[kEdgeBytesOffset];
        state[line] = kUnknown;
      }
      done = state[0] == kGood && state[1] == kGood;
    }
    next = first;
  }
  uint64_t newStart = cut.start;
  for (int line = 0; line < 2; ++line) {
    if (state[line] != kNone) newStart = std::min(newStart, earliest[line] * kFrameSize);
  }
  cut.start = newStart;

  // On to the next frame of each line after the end: a run only ends at a later byte of its own line.
  bool found[2] = {false, false};
  uint64_t pos = cut.end / kFrameSize + 1;
  uint64_t newEnd = cut.end;
  while (pos < frames && !(found[0] && found[1])) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(blockFrames, frames - pos));
    if (!SeekTo(in, pos * kFrameSize) || std::fread(buffer, kFrameSize, n, in) != n) return false;
    for (size_t i = 0; i < n && !(found[0] && found[1]); ++i) {
      const uint8_t* f = buffer + i * kFrameSize;
      FrameKind kind = KindOf(f);
      if (kind == FrameKind::kTagBlock) {  // the trailer: nothing of the capture follows
        pos = frames;
        break;
      }
      if (kind != FrameKind::kEdge) continue;
      int line = (ReadU16(f) >> 14) & 1;
      if (!found[line]) {
        found[line] = true;
        newEnd = std::max(newEnd, (pos + i) * kFrameSize + kFrameSize - 1);
      }
    }
    pos += n;
  }
  cut.end = newEnd;
  return true;
}

bool WriteRecordExport(const CCaptureStore& store, const std::string& sourcePath, const std::string& outPath,
                       int64_t rangeStart, int64_t rangeEnd, ExportSignals& signals, std::string& error) {
  // Creating the output first would truncate the source before a byte of it is read.
  if (IsSameFile(outPath, sourcePath)) {
    error = "the output is the record file being exported: " + outPath;
    return false;
  }
  RecordCut cut = FindRecordCut(store, rangeStart, rangeEnd);
  if (cut.end < cut.start || (cut.start == 0 && cut.end == 0)) {
    error = "the range holds no frames";
    return false;
  }
  FilePtr out(OpenOutputFile(outPath));
  if (!out) {
    error = SysError("cannot create", outPath);
    return false;
  }
  FilePtr in(std::fopen(sourcePath.c_str(), "rb"));
  if (!in) {
    error = SysError("cannot open", sourcePath);
    return false;
  }
  if (!WidenRecordCut(in.get(), cut)) {
    error = SysError("cannot read", sourcePath);
    return false;
  }
  const uint64_t total = cut.end - cut.start + 1;
  const size_t chunk = static_cast<size_t>(std::min<uint64_t>(kRecordCopyChunk, total));
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[chunk]);
  if (!buffer) {
    error = "no buffer";
    return false;
  }
  if (!SeekTo(in.get(), cut.start)) {
    error = SysError("cannot seek in", sourcePath);
    return false;
  }
  uint64_t copied = 0;
  while (copied < total) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(chunk, total - copied));
    size_t got = std::fread(buffer.get(), 1, want, in.get());
    if (got > 0 && std::fwrite(buffer.get(), 1, got, out.get()) != got) {
      error = SysError("cannot write", outPath);
      return false;
    }
    copied += got;
    signals.progress.store(static_cast<int32_t>(copied * 100 / total), std::memory_order_relaxed);
    if (got < want) {
      error = std::ferror(in.get()) ? SysError("cannot read", sourcePath)
                                    : "the record file ends before the range does: " + sourcePath;
      return false;
    }
    if (copied < total && signals.abortRequested.load(std::memory_order_relaxed)) {
      error = "aborted";
      return false;
    }
  }
  if (std::fclose(out.release()) != 0) {
    error = SysError("cannot write", outPath);
    return false;
  }
  return true;
}

}  // namespace qv

#include "core/tools/export_record.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "core/tools/export_naming.h"

namespace qv {

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool SeekTo(std::FILE* f, uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(f, static_cast<long long>(offset), SEEK_SET) == 0;
#else
  return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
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
  const CCCPacket* m = store.PacketAtTime(rangeStart);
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
  return cut;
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
  FilePtr out(std::fopen(outPath.c_str(), "wb"));
  if (!out) {
    error = SysError("cannot create", outPath);
    return false;
  }
  FilePtr in(std::fopen(sourcePath.c_str(), "rb"));
  if (!in) {
    error = SysError("cannot open", sourcePath);
    return false;
  }
  if (!SeekTo(in.get(), cut.start)) {
    error = SysError("cannot seek in", sourcePath);
    return false;
  }
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kRecordCopyChunk]);
  if (!buffer) {
    error = "no buffer";
    return false;
  }
  const uint64_t total = cut.end - cut.start + 1;
  uint64_t copied = 0;
  while (copied < total) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(kRecordCopyChunk, total - copied));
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

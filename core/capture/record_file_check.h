#pragma once
// CheckRecordFile: is this path a record file worth decoding? Run before an open (document, window, command
// line) so that a text file, random bytes or an empty file is refused with its reason instead of being
// decoded into nonsense.
//
// - not a regular file (directory, pipe, device, socket): refused without reading from it, so that a FIFO
//   with no writer or a device never blocks the caller;
// - no capture: empty, shorter than a frame after an F0 FF start, or nothing but tag blocks (a header-only
//   file, trailers) — the file holds nothing to show;
// - not a record file: fewer than seven in eight of the whole frames in its first MiB after the header
//   block are of a kind the probe sends (tag block, sample frame with at most three samples, edge frame with
//   a sub-index 0..7); or the file does not begin with a header block (a tag block) and is not a record
//   export either (those are cut out of a capture without one: whole probe frames only);
// - a file that ends inside a frame passes, with `tailBytes` telling the open that it was cut short.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qv {

struct RecordFileCheck {
  enum class Verdict { Ok, Unreadable, NotAFile, NoCapture, NotRecordFile };
  Verdict verdict = Verdict::Ok;
  std::string reason;      // one line for the user; empty when Ok
  uint64_t size = 0;       // the file's length when checked
  uint64_t tailBytes = 0;  // bytes after the last whole frame: the file was cut short inside a frame

  bool Ok() const { return verdict == Verdict::Ok; }
  // Refused for what the file holds, not for how it could be read: a forced open decodes it anyway.
  bool ContentRefused() const { return verdict == Verdict::NoCapture || verdict == Verdict::NotRecordFile; }
};

// How much of a file the content rule looks at after the header block.
constexpr size_t kRecordCheckSpan = 1 << 20;

// The bytes a check read from the start of the file, for a decode that follows it at once.
struct RecordFileHead {
  std::unique_ptr<uint8_t[]> bytes;
  uint64_t count = 0;
};

// With `head`, the bytes read (the whole file when it is no longer than the span looked at) are handed
// over there whatever the verdict, so that an open need not read them again.
RecordFileCheck CheckRecordFile(const std::string& path, RecordFileHead* head = nullptr);
// The path rule alone, without reading: Unreadable (no such path, no permission) or NotAFile, else Ok with
// the file's size. CheckRecordFile runs it first.
RecordFileCheck CheckRecordPath(const std::string& path);
// The content rule alone, over the first `n` bytes of a file of `fileSize` bytes (the header block and at
// most kRecordCheckSpan bytes after it are looked at).
RecordFileCheck CheckRecordBytes(const uint8_t* data, size_t n, uint64_t fileSize);

}  // namespace qv

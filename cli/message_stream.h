#pragma once
// A decode's messages written while the decode pass runs: each goes out once the pass has filed it for good
// (CDecodePass::FinalBefore), so the first lines of a large file come at once and `| head` ends the program
// early. The bytes are those of writing the finished list: one writer does both.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/capture/capture_store.h"
#include "core/pd/idle_time.h"
#include "core/tools/message_filter.h"

namespace qv::cli {

class CMessageStream {
 public:
  // Appends the line of one message taken (its idle time filled) to `out`.
  using RowFn = std::function<void(std::string& out, const CCCPacket& p)>;
  // Writes `text` and flushes it; false when writing fails.
  using WriteFn = std::function<bool(const std::string& text)>;

  // `header` goes out first (may be empty); `selection` (may be null) picks the messages written.
  CMessageStream(std::string header, RowFn row, WriteFn write, CMessageSelection* selection);

  // Writes the settled messages before capture time `finalBefore` not written yet. False once no more are
  // wanted: the selection is done, or writing failed.
  bool Advance(const CCaptureStore& store, uint64_t finalBefore);
  // Writes the rest once the decode has ended. False when writing failed.
  bool Finish(const CCaptureStore& store);
  // Messages were filed before ones already written, or the time origin changed after lines went out (a
  // file whose stamps jump back, an origin tag inside the file): the output differs from the list's.
  bool Diverged() const { return diverged; }

 private:
  bool Write(const CCaptureStore& store, uint64_t finalBefore, bool all);
  bool Flush();

  std::string buffer;
  RowFn row;
  WriteFn write;
  CMessageSelection* selection;
  qv::CIdleTimeTracker idle;
  uint64_t origin = 0;
  bool started = false;
  bool failed = false;
  bool diverged = false;
  size_t next = 0;                       // list position of the first message not written
  std::vector<const CCCPacket*> passed;  // every message gone by, written or not, in order
};

}  // namespace qv::cli

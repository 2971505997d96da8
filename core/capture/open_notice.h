#pragma once
// OpenNotice: what an open that succeeded still has to tell the user — the file ended mid-frame, or the
// decode stopped early (memory budget, out of memory) and the document holds only part of the file.
#include <cstdint>
#include <string>

namespace qv {

struct OpenNotice {
  enum class Kind { None, CutShort, MemoryBudget, OutOfMemory };
  Kind kind = Kind::None;
  uint64_t messages = 0;  // messages decoded when the open ended
  uint64_t offset = 0;    // record-file offset where decoding ended
  std::string text;       // one line for the user

  bool Any() const { return kind != Kind::None; }
  // The document holds less than the file: the command line exits non-zero.
  bool Stopped() const { return kind == Kind::MemoryBudget || kind == Kind::OutOfMemory; }
};

}  // namespace qv

#pragma once
// The frame parser: edge frames -> edge runs (CCCPacket) per CC line, sample frames -> CVbusInfo samples.
// Its state is kept by the decode pass so that a pass can stop anywhere and the next one continues. Closed
// runs wait in `ParserState::closed` for the pass to decode and file them; samples go straight to the store.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/capture/capture_records.h"

class CCaptureStore;

namespace qv {

// Edge arrays are large and short-lived: a decoded run hands its array back for the next one.
class CEdgeArrays {
 public:
  std::unique_ptr<EdgeCell[]> Take();  // null when out of memory
  void Return(std::unique_ptr<EdgeCell[]> cells) {
    if (cells && spare.size() < keep) spare.push_back(std::move(cells));
  }
  // How many spare arrays are kept: a few, or as many as runs in flight while workers decode.
  void SetSpareLimit(size_t count) {
    keep = count;
    if (spare.size() > keep) spare.resize(keep);
  }

 private:
  std::vector<std::unique_ptr<EdgeCell[]>> spare;
  size_t keep = 4;
};

// Frame parser state for one CC line.
struct LineState {
  uint32_t lastRawTime = 0;
  uint64_t timeExtension = 0;
  uint64_t currentTime = kNone64;
  uint64_t tickCount = kNone64;
  int32_t lastByte = -1;
  int32_t lastDistinct = -1;
  int32_t repeatCount = 0;
  int64_t gap = 0;  // ticks since the last edge (capped, see the parser)
  std::unique_ptr<CCCPacket> open;
};

struct ParserState {
  int32_t tickDivider = 20;
  int32_t lastSequence = -1;
  int32_t lastSubIndex = -1;
  uint64_t captureOrigin = kNone64;
  uint32_t lastSampleRaw = 0;
  uint64_t sampleExtension = 0;
  LineState line[2];
  std::vector<std::unique_ptr<CCCPacket>> closed;  // runs closed, in order, not yet taken by the pass
  bool outOfMemory = false;  // a run or its edge array could not be allocated: the pass stops at this frame
  CEdgeArrays edgeArrays;
};

void ParseEdgeFrame(ParserState& ps, const uint8_t* frame, uint64_t frameOffset);
// Whether an edge frame continues the frame sequence (a break closes both lines' runs).
bool InSequence(const ParserState& ps, const uint8_t* frame);
// The part of ParseEdgeFrame every frame takes whatever its line: the sequence (a break closes both lines'
// runs) and the tick divider. A parser that follows one line runs this on the other line's frames.
void FollowEdgeFrame(ParserState& ps, const uint8_t* frame);
void ParseSampleFrame(ParserState& ps, CCaptureStore& store, const uint8_t* frame, uint64_t frameOffset);
// Closes both open runs (whatever their edge count) and resets both lines' timing.
void CloseBothLines(ParserState& ps);

}  // namespace qv

#pragma once
// The frame parser: edge frames -> edge runs (CCCPacket) per CC line, sample frames -> CVbusInfo samples.
// Its state lives in the store so that a decode pass can stop anywhere and the next one continues.
#include <cstdint>

class CCaptureStore;

namespace qv {

void ParseEdgeFrame(CCaptureStore& store, const uint8_t* frame, uint64_t frameOffset);
void ParseSampleFrame(CCaptureStore& store, const uint8_t* frame, uint64_t frameOffset);
// Submits both open runs (whatever their edge count) and resets both lines' timing.
void CloseBothLines(CCaptureStore& store);

}  // namespace qv

#pragma once
// Decoding one closed edge run into a PD message: the cell layer (bmc_cells.h), the line code (line_code.h),
// the CRC (crc32.h), and the cross-message tracking done in arrival order (packet_tracking.cpp).
#include <cstdint>
#include <memory>
#include <vector>

#include "core/capture/bmc_cells.h"
#include "core/capture/capture_records.h"
#include "core/capture/crc32.h"
#include "core/capture/line_code.h"
#include "core/capture/tolerant_decode.h"

class CCaptureStore;

namespace qv {

// Cross-message state of the decoder.
struct DecoderState {
  uint32_t sourcePort = 1;
  uint32_t sinkPort = 2;
  uint32_t dfpPort = 0;
  uint32_t ufpPort = 0;
  bool swapInProgress = false;
  bool swapAccepted = false;
  int32_t swapInitiator = 0;
  bool psRdyInitiator = false;
  bool psRdyOther = false;
  const CCCPacket* lastSourceCaps = nullptr;
  std::shared_ptr<std::vector<uint8_t>> reassembly;
  int32_t expectedChunk = -1;
  uint32_t reassemblyTotal = 0;
  uint32_t reassemblyReceived = 0;
  uint64_t reassemblyFrom = 0;  // absTime of the chunk that started the open reassembly (its block grows)
  int32_t chunksTaken = 0;
  // Work of the trials of doubtful cells over the file: a start, and more with every cell decoded.
  static constexpr uint64_t kSearchStepsAtStart = uint64_t{1} << 22;
  static constexpr uint64_t kSearchStepsPerCell = 4;
  SearchBudget search{0, kSearchStepsAtStart};
};

// How runs are read; the same for every run of a file.
struct DecodeOptions {
  // A run the strict cell rules reject is read again by the tolerant path (tolerant_decode.h); a message
  // found that way is marked recovered. Off: the strict verdicts alone.
  bool tolerant = false;
};

// The whole chain for a run that starts at or after the capture origin: its time, the cell and line-code
// layers, then the cross-message steps against `store` (its samples so far). The edge array stays with the
// packet for the caller to recycle. Returns null, or the out-of-memory text when an allocation failed.
// It is DecodeRunAlone followed by FinishRun.
const char* DecodePacket(CCCPacket& p, uint64_t captureOrigin, DecoderState& decoder,
                         const CCaptureStore& store, const DecodeOptions& options = {});

// What DecodeRunAlone leaves for FinishRun.
struct RunOutcome {
  bool classified = false;   // went through the step-by-step chain
  bool needsSearch = false;  // repair left doubtful cells: the trial, on the file's budget, is still to run
};
// The part of the chain that needs nothing but the run itself (the tolerant reading too, unless the trial is
// still to run), so any thread may run it on runs of its own.
RunOutcome DecodeRunAlone(CCCPacket& p, uint64_t captureOrigin, const DecodeOptions& options);
// The rest, in file order: the trial of doubtful cells on the file's budget, the cross-message steps and the
// VBUS snapshot. Returns null, or the out-of-memory text.
const char* FinishRun(CCCPacket& p, RunOutcome outcome, DecoderState& decoder, const CCaptureStore& store,
                      const DecodeOptions& options);

// Cross-message steps.
void TrackSenderPort(CCCPacket& p, DecoderState& decoder);
void Reassemble(CCCPacket& p, DecoderState& decoder);
void TakeVbusSnapshot(CCCPacket& p, const CCaptureStore& store);

}  // namespace qv

#pragma once
// The cell layer of decoding: an edge run's intervals -> cell classes -> repaired pairs -> bits, preamble
// and unit interval; then hands over to the line code (core/capture/line_code.h).
#include <cstdint>
#include <utility>
#include <vector>

#include "core/capture/capture_records.h"

namespace qv {

void ResetDecodeFields(CCCPacket& p);  // every decode result to its none value
bool Classify(CCCPacket& p);           // false when the run has no cells to class or bits cannot be allocated
int Repair(CCCPacket& p);              // returns the number of cells left unresolved
// Repair that records every cell it changes (index, old value) in `log` when given.
int RepairCells(CCCPacket& p, std::vector<std::pair<int, EdgeCell>>* log);
// The work the trials of doubtful cells may do over a whole file, in cell steps: it grows with the cells
// decoded, so that hostile input cannot make a file's decode many times slower than real traffic.
struct SearchBudget {
  uint64_t used = 0;
  uint64_t allowed = 0;
};
// The trial of doubtful cells after a Repair that left some unresolved: mode 5 (take the first as half) or
// 6 (as full), then depth first. `fileBudget` (may be null) is charged and, once spent, ends every trial.
bool Search(CCCPacket& p, int mode, SearchBudget* fileBudget = nullptr);
bool ExtractBits(CCCPacket& p);  // true for a good CRC, a Hard Reset or a Cable Reset
// The common case in one pass: a run of nothing but half and full cells (the first may also be short) gets
// exactly what Classify, Repair and ExtractBits give it. Any other run is left untouched (kNotClean).
enum CleanRunResult { kNotClean, kCleanGood, kCleanBad, kCleanStopped };
int DecodeCleanRun(CCCPacket& p);

}  // namespace qv

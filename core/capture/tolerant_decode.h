#pragma once
// The tolerant reading of an edge run the strict cell rules rejected: cell widths measured on the run itself
// (half and full cells per polarity), glitch pairs merged, every edge placed on a half-cell grid that follows
// the run's own clock, bit sync taken from the ordered set. The bits then go through the same line code, CRC
// and tracking as the strict path.
//
// Threads: no state outside the packet and per-thread scratch; any thread may recover its own runs.
#include "core/capture/capture_records.h"

namespace qv {

// Runs shorter than this hold no message with a CRC: ordered set, header, CRC and EOP alone take 105 bits.
constexpr int kTolerantMinCells = 100;

// Reads p's edge cells again (their ticks only). When that finds a message with a good CRC, p's bit, symbol,
// preamble, ordered-set and byte fields take that reading and `recovered` is set; the cell counters stay as
// the strict rules classed them. Otherwise p is left exactly as it was. True when recovered.
bool RecoverRun(CCCPacket& p);

}  // namespace qv

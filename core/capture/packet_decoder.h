#pragma once
// BMC decoding of one edge run, and the cross-message tracking done as each packet is filed.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/capture/capture_records.h"

class CCaptureStore;

namespace qv {

// The whole chain, run once when the store files a packet.
void DecodePacket(CCCPacket& p, CCaptureStore& store);

// The separate steps.
void ResetDecodeFields(CCCPacket& p);  // every decode result to its none value
bool Classify(CCCPacket& p);
int Repair(CCCPacket& p);                 // returns the number of cells left unresolved
// Repair that records every cell it changes (index, old value) in `log` when given.
int RepairCells(CCCPacket& p, std::vector<std::pair<int, EdgeCell>>* log);
bool Search(CCCPacket& p, int mode);      // mode 5 (take as half) or 6 (take as full)
bool ExtractBits(CCCPacket& p);           // true for a good CRC, a Hard Reset or a Cable Reset
bool DecodeSymbols(CCCPacket& p);         // 4b5b from sopStart
// The common case in one pass: a run of nothing but half and full cells (the first may also be short) gets
// exactly what Classify, Repair and ExtractBits give it. Any other run is left untouched (kNotClean).
enum CleanRunResult { kNotClean, kCleanGood, kCleanBad, kCleanStopped };
int DecodeCleanRun(CCCPacket& p);
bool RecogniseOrderedSet(CCCPacket& p);

// Cross-message steps.
void TrackSenderPort(CCCPacket& p, CCaptureStore& store);
void Reassemble(CCCPacket& p, CCaptureStore& store);
void TakeVbusSnapshot(CCCPacket& p, const CCaptureStore& store);
void CountStatistics(const CCCPacket& p, PacketStatistics& stats);

uint32_t Crc32(const uint8_t* data, int length);
// 5-bit line code (first bit on the wire in bit 0) -> symbol value (data 0x0-0xF, K-codes, 255 invalid).
uint8_t DecodeLineCode(int code5);

}  // namespace qv

#pragma once
// The line code layer of decoding: decoded bits -> 4b5b symbols -> ordered set -> message bytes and CRC.
#include <cstdint>

#include "core/capture/capture_records.h"

namespace qv {

// 5-bit line code (first bit on the wire in bit 0) -> symbol value (data 0x0-0xF, K-codes, 255 invalid).
uint8_t DecodeLineCode(int code5);
bool DecodeSymbols(CCCPacket& p);  // 4b5b from sopStart; false only when out of memory
bool RecogniseOrderedSet(CCCPacket& p);
// Everything after the preamble: symbols, ordered set, bytes up to the EOP and the CRC check. True for a
// good CRC, a Hard Reset or a Cable Reset.
bool DecodeFromSymbols(CCCPacket& p);

}  // namespace qv

#pragma once
// CRC-32 as a message carries it (reflected, polynomial 0x04C11DB7, initial and final all ones).
#include <cstdint>

namespace qv {

uint32_t Crc32(const uint8_t* data, int length);

}  // namespace qv

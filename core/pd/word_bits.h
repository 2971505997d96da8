#pragma once
// Bit fields of a 32-bit data object, numbered as the object formats are written: high..low.
#include <cstdint>

namespace qv {

constexpr uint32_t Bits(uint32_t v, int hi, int lo) { return (v >> lo) & ((1u << (hi - lo + 1)) - 1u); }
constexpr bool Bit(uint32_t v, int b) { return ((v >> b) & 1u) != 0; }

}  // namespace qv

#pragma once
// The sending side of the USB PD physical layer, written independently of the decoder so that it can serve
// as its oracle: PD message bytes -> line bits (preamble, ordered set, 4b5b of bytes and CRC-32, EOP) ->
// BMC edge times in probe ticks. Damage options make the faulty messages a real line produces.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/sim/sim_random.h"
#include "core/util/pd_vocabulary.h"

namespace qv::sim {

// Ordered-set kinds, numbered as the packet record's `type`.
enum class OrderedSet : uint8_t {
  kSop = kTypeSop,
  kSopPrime = kTypeSopPrime,
  kSopDoublePrime = kTypeSopDoublePrime,
  kHardReset = kTypeHardReset,
  kCableReset = kTypeCableReset,
  kSopPrimeDebug = kTypeSopPrimeDebug,
  kSopDoublePrimeDebug = kTypeSopDoublePrimeDebug,
};

// 5-bit line codes of the K-codes, with bit 0 as the first bit on the wire (the usual tables write the same
// value MSB first: Sync-1 = 11000 and so on).
enum : uint8_t {
  kCodeSync1 = 0x18,
  kCodeSync2 = 0x11,
  kCodeSync3 = 0x06,
  kCodeRst1 = 0x07,
  kCodeRst2 = 0x19,
  kCodeEop = 0x0D,
};

// 5-bit code of a data nibble (0..15), same bit order as above.
uint8_t Code4b5b(uint8_t nibble);
// CRC-32 of IEEE 802.3: reflected polynomial 0xEDB88320, initial value all ones, final inversion.
uint32_t Crc32(const uint8_t* data, size_t size);
// The four K-codes of an ordered set.
std::array<uint8_t, 4> OrderedSetCodes(OrderedSet os);
// SOP* kinds carry a message; Hard Reset and Cable Reset are the ordered set alone.
bool CarriesMessage(OrderedSet os);
// Appends the 5 bits of a line code, bit 0 first.
void AppendCode(std::vector<uint8_t>& bits, uint8_t code);

// Faults of the line itself rather than of the message: what a lopsided transmitter, a coarse or noisy probe
// and a missed edge do to the edge times. The defaults leave the edges (and the random draws) untouched.
struct LineFaults {
  double dutyCycle = 0.5;  // share of a 1 bit the line spends high (it starts low; 0.5: even)
  int jitterTicks = 0;     // every edge moved by a whole number of ticks drawn from -N..N
  int dropEdgeAtBit = -1;  // the edge that opens this bit's cell (from bit 1) is missing
};

// How one message is put on the line. Every field has a "clean" default; the others are faults.
struct MessageOptions {
  double unitIntervalUs = 0.0;  // 0: the generator's default
  double jitterUs = -1.0;       // uniform edge jitter of +-jitterUs; negative: the generator's default
  int preambleBits = 64;        // alternating bits before the ordered set, starting with 0
  int flipDataBit = -1;         // inverts bit i%8 of byte i/8 of header+payload+CRC before line coding
  int flipLineBit = -1;         // inverts one bit of the finished line bit stream (preamble is bit 0)
  bool dropEop = false;         // no EOP after the CRC
  int truncateBits = -1;        // keep only the first N line bits (the line stops mid-message)
  int glitchAtBit = -1;         // adds one very short pulse (two extra edges) inside this bit's cell
  int glitchTicks = 1;          // width of that pulse in ticks (1 or 2 make a real glitch)
  LineFaults line;
};

// Preamble, ordered set, 4b5b of bytes+CRC and EOP as bits in the order they are sent; for a reset, the
// preamble and its ordered set only. `bytes` is header+payload without CRC.
std::vector<uint8_t> BuildLineBits(OrderedSet os, const std::vector<uint8_t>& bytes,
                                   const MessageOptions& opt);
// The same count without building the bits.
size_t LineBitCount(OrderedSet os, size_t byteCount, const MessageOptions& opt);

// BMC: a transition at the start of every bit cell, one more in its middle for a 1, and a final transition
// after the last bit so that the last cell is bounded. Returns the edge times in ticks (one tick =
// tickDivider/48 us) relative to the first edge, which is 0; strictly increasing. Jitter and the sampling
// phase are drawn from `rng`; a glitch adds two edges glitchTicks apart in the middle of its bit's cell.
std::vector<int64_t> BmcEdgeOffsets(const std::vector<uint8_t>& bits, int tickDivider, double unitIntervalUs,
                                    double jitterUs, int glitchAtBit, int glitchTicks, CSimRandom& rng,
                                    const LineFaults& faults = {});

}  // namespace qv::sim

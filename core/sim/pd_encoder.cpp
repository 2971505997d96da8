#include "core/sim/pd_encoder.h"

#include <algorithm>
#include <cmath>

namespace qv::sim {

namespace {
// 4b5b data codes 0..F, bit 0 sent first (tabulated MSB first: 11110 01001 10100 ...).
constexpr uint8_t kData5b[16] = {0x1E, 0x09, 0x14, 0x15, 0x0A, 0x0B, 0x0E, 0x0F,
                                 0x12, 0x13, 0x16, 0x17, 0x1A, 0x1B, 0x1C, 0x1D};
}  // namespace

uint8_t Code4b5b(uint8_t nibble) { return kData5b[nibble & 0x0F]; }

uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::array<uint8_t, 4> OrderedSetCodes(OrderedSet os) {
  switch (os) {
    case OrderedSet::kSop:
      return {kCodeSync1, kCodeSync1, kCodeSync1, kCodeSync2};
    case OrderedSet::kSopPrime:
      return {kCodeSync1, kCodeSync1, kCodeSync3, kCodeSync3};
    case OrderedSet::kSopDoublePrime:
      return {kCodeSync1, kCodeSync3, kCodeSync1, kCodeSync3};
    case OrderedSet::kHardReset:
      return {kCodeRst1, kCodeRst1, kCodeRst1, kCodeRst2};
    case OrderedSet::kCableReset:
      return {kCodeRst1, kCodeSync1, kCodeRst1, kCodeSync3};
    case OrderedSet::kSopPrimeDebug:
      return {kCodeSync1, kCodeRst2, kCodeRst2, kCodeSync3};
    case OrderedSet::kSopDoublePrimeDebug:
      return {kCodeSync1, kCodeRst2, kCodeSync3, kCodeSync2};
  }
  return {kCodeSync1, kCodeSync1, kCodeSync1, kCodeSync2};
}

bool CarriesMessage(OrderedSet os) { return os != OrderedSet::kHardReset && os != OrderedSet::kCableReset; }

void AppendCode(std::vector<uint8_t>& bits, uint8_t code) {
  for (int k = 0; k < 5; ++k) bits.push_back(static_cast<uint8_t>((code >> k) & 1));
}

size_t LineBitCount(OrderedSet os, size_t byteCount, const MessageOptions& opt) {
  size_t n = static_cast<size_t>(std::max(opt.preambleBits, 0)) + 20;
  if (CarriesMessage(os)) n += (byteCount + 4) * 10 + (opt.dropEop ? 0 : 5);
  if (opt.truncateBits >= 0) n = std::min(n, static_cast<size_t>(opt.truncateBits));
  return n;
}

std::vector<uint8_t> BuildLineBits(OrderedSet os, const std::vector<uint8_t>& bytes,
                                   const MessageOptions& opt) {
  std::vector<uint8_t> bits;
  bits.reserve(LineBitCount(os, bytes.size(), opt) + 16);
  for (int i = 0; i < opt.preambleBits; ++i) bits.push_back(static_cast<uint8_t>(i & 1));
  for (uint8_t code : OrderedSetCodes(os)) AppendCode(bits, code);
  if (CarriesMessage(os)) {
    std::vector<uint8_t> payload = bytes;
    uint32_t crc = Crc32(bytes.data(), bytes.size());
    for (int k = 0; k < 4; ++k) payload.push_back(static_cast<uint8_t>(crc >> (8 * k)));
    if (opt.flipDataBit >= 0 && static_cast<size_t>(opt.flipDataBit) < payload.size() * 8)
      payload[opt.flipDataBit / 8] ^= static_cast<uint8_t>(1u << (opt.flipDataBit % 8));
    for (uint8_t b : payload) {
      AppendCode(bits, Code4b5b(b & 0x0F));  // low nibble first
      AppendCode(bits, Code4b5b(b >> 4));
    }
    if (!opt.dropEop) AppendCode(bits, kCodeEop);
  }
  if (opt.flipLineBit >= 0 && static_cast<size_t>(opt.flipLineBit) < bits.size()) bits[opt.flipLineBit] ^= 1;
  if (opt.truncateBits >= 0 && static_cast<size_t>(opt.truncateBits) < bits.size())
    bits.resize(opt.truncateBits);
  return bits;
}

std::vector<int64_t> BmcEdgeOffsets(const std::vector<uint8_t>& bits, int tickDivider, double unitIntervalUs,
                                    double jitterUs, int glitchAtBit, int glitchTicks, CSimRandom& rng,
                                    const LineFaults& faults) {
  std::vector<int64_t> edges;
  if (bits.empty()) return edges;
  const double ticksPerUs = 48.0 / std::max(tickDivider, 1);
  const double halfUi = unitIntervalUs * 0.5 * ticksPerUs;  // ticks per half cell
  const double jitter = std::max(jitterUs, 0.0) * ticksPerUs;
  // Where inside its first tick the first edge falls: the probe samples a free-running counter.
  const double phase = rng.Unit();
  edges.reserve(bits.size() * 2 + 3);
  edges.push_back(0);
  int64_t glitchCell = -1;  // index of the edge that opens the glitch's cell
  int64_t dropped = -1;     // the tick of the edge left out
  // The line starts low: every second edge ends a high level and moves with the duty cycle.
  const double dutyShift = (std::clamp(faults.dutyCycle, 0.05, 0.95) - 0.5) * 2.0 * halfUi;
  auto put = [&](double halfCells) {
    double t = phase + halfCells * halfUi;
    if (jitter > 0) t += rng.Uniform(-jitter, jitter);
    if (edges.size() % 2 == 1) t += dutyShift;
    int64_t tick = static_cast<int64_t>(std::floor(t));
    if (faults.jitterTicks > 0) tick += rng.Range(-faults.jitterTicks, faults.jitterTicks);
    edges.push_back(std::max(tick, edges.back() + 1));
  };
  for (size_t i = 0; i < bits.size(); ++i) {
    if (static_cast<int64_t>(i) == glitchAtBit) glitchCell = static_cast<int64_t>(edges.size()) - 1;
    if (i > 0 && static_cast<int64_t>(i) == faults.dropEdgeAtBit) dropped = edges.back();
    if (bits[i]) put(2.0 * i + 1.0);
    put(2.0 * i + 2.0);  // the start of the next cell; after the last bit, the closing edge
  }
  if (glitchCell >= 0 && glitchTicks > 0) {
    // The middle of the cell (or, for a 1, of its first half); fall forward to the first interval wide
    // enough to hold the pulse with a tick to spare on each side.
    for (size_t e = static_cast<size_t>(glitchCell); e + 1 < edges.size(); ++e) {
      int64_t a = edges[e], b = edges[e + 1];
      if (b - a < glitchTicks + 2) continue;
      int64_t g = a + (b - a - glitchTicks) / 2;
      if (g <= a) g = a + 1;
      edges.insert(edges.begin() + static_cast<std::ptrdiff_t>(e) + 1, {g, g + glitchTicks});
      break;
    }
  }
  if (dropped > 0) edges.erase(std::find(edges.begin(), edges.end(), dropped));
  return edges;
}

}  // namespace qv::sim

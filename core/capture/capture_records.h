#pragma once
// The two records the capture engine moves between its stages: CCCPacket (one edge run on a CC line, decoded
// into a PD message) and CVbusInfo (one VBUS/CC sample). Both are owned by CCaptureStore once filed.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "core/capture/packet_data.h"
#include "core/util/pd_vocabulary.h"
#include "core/util/small_bytes.h"

class CCaptureStore;

// One interval between two consecutive edges of a run. No member initialisers: an edge array is large and
// a run fills only its first cells, each written whole (NewCell) as its edge arrives, so the array is not
// cleared and a short run faults in only the pages it uses.
struct EdgeCell {
  uint8_t ticks;      // gap from the previous edge, low 8 bits
  uint8_t classRole;  // bits 0-2 class, bits 3-5 bit role
  uint16_t bitIndex;  // 0xFFFF: none

  int Class() const { return classRole & 7; }
  int Role() const { return (classRole >> 3) & 7; }
  void SetClass(int c) { classRole = static_cast<uint8_t>((classRole & ~7) | (c & 7)); }
  void SetRole(int r) { classRole = static_cast<uint8_t>((classRole & ~(7 << 3)) | ((r & 7) << 3)); }
};
static_assert(sizeof(EdgeCell) == 4);
// A cell as its edge arrives: no class, role or bit yet.
constexpr EdgeCell NewCell(uint8_t ticks) { return EdgeCell{ticks, 0, 0xFFFF}; }

namespace qv {
// Cell classes.
enum : int {
  kClsShort = 0,
  kClsHalf = 1,
  kClsFull = 2,
  kClsBetween = 3,
  kClsLong = 4,
  kClsAsHalf = 5,
  kClsAsFull = 6
};
// Bit roles.
enum : int { kRoleNone = 0, kRoleZero = 1, kRoleOneFirst = 2, kRoleOneSecond = 3, kRoleUnusable = 7 };
// Symbol values.
enum : uint8_t {
  kSymSync1 = 17,
  kSymSync2 = 18,
  kSymSync3 = 19,
  kSymRst1 = 33,
  kSymRst2 = 34,
  kSymEop = 48,
  kSymInvalid = 255
};
constexpr int kMaxEdgeCells = 5000;
constexpr uint64_t kNone64 = ~uint64_t{0};  // "no time" for device times
}  // namespace qv

struct CCCPacket {
  // Members are grouped by size so that a packet carries no padding: a large capture holds millions.
  CCaptureStore* store = nullptr;
  uint64_t firstFrameOffset = 0;
  uint64_t lastByteOffset = 0;
  int32_t index = -1;
  bool marked = false;
  bool hasVbus = false;
  bool preambleFound = false;
  bool crcOk = false;
  bool hasCrc = false;
  bool eopFound = false;
  bool ownsChunkBuffer = false;
  bool recovered = false;  // the strict cell rules rejected the run; the tolerant reading found this message
  std::array<uint8_t, 4> orderedSet{0xFE, 0xFE, 0xFE, 0xFE};
  uint64_t absTime = 0;
  uint64_t time = 0;
  uint64_t idleTime = 0;
  uint16_t vbusMv = 0;
  int16_t vbusMa = 0;
  int16_t cc1Mv = 0;
  int16_t cc2Mv = 0;
  int16_t cc1Ma = 0;
  int16_t cc2Ma = 0;
  int32_t ccLine = 0;
  int32_t tickDivider = 20;
  int32_t edgeCount = 0;
  std::unique_ptr<EdgeCell[]> edges;  // kMaxEdgeCells cells while collecting; null after decoding
  // Decoded bits, packed to keep a large capture small: bit i is bit (i % 8) of byte i / 8; room for
  // edgeCount bits. Read them with Bit(i).
  qv::SmallBytes bits;
  int32_t preambleStart = -1;
  int32_t preambleLength = 0;
  int32_t sopStart = -1;
  int32_t eopBit = -1;
  float unitInterval = 0.0f;
  uint32_t receivedCrc = 0xFFFFFFFFu;
  uint32_t type = qv::kTypeNoOrderedSet;
  // The message's bytes, CRC included (byteCount leaves the CRC out).
  qv::PacketData data;
  int32_t byteCount = 0;
  uint32_t senderPort = 0;
  const CCCPacket* sourceCapsRef = nullptr;  // not owned; cleared by the store when it trims the target away
  const uint8_t* chunkBuffer = nullptr;      // the extended data: into `data` or into chunkShared
  std::shared_ptr<std::vector<uint8_t>>
      chunkShared;  // keeps a reassembly buffer alive for every chunk using it
  uint32_t chunkTotal = 0;
  uint32_t chunkOffset = 0;
  int32_t chunkLength = 0;
  int32_t durationTicks = 0;
  int32_t bitCount = 0;
  int32_t firstOneEdge = 0;
  int32_t halfCount = 0;
  int32_t fullCount = 0;
  int32_t ambiguousCount = 0;
  int32_t shortCount = 0;
  int32_t longCount = 0;
  int32_t repairedCount = 0;
  int32_t symbolCount = 0;
  qv::SmallBytes symbols;

  int Bit(int i) const { return (bits[i >> 3] >> (i & 7)) & 1; }
  // Stores `count` bits given one per byte (0 or 1).
  void SetBits(const uint8_t* values, int count) {
    bits = qv::NewSmallBytes(static_cast<size_t>(std::max(count, 0)) / 8 + 1, true);
    if (!bits) throw std::bad_alloc();
    for (int i = 0; i < count; ++i)
      if (values[i]) bits[i >> 3] = static_cast<uint8_t>(bits[i >> 3] | (1 << (i & 7)));
    bitCount = count;
  }

  // Header bits the capture engine reads (the full header model lives in core/pd).
  uint16_t Header() const { return static_cast<uint16_t>(data[0] | (data[1] << 8)); }
  uint16_t ExtHeader() const { return static_cast<uint16_t>(data[2] | (data[3] << 8)); }
  bool IsSopFamily() const {
    return type == qv::kTypeSop || type == qv::kTypeSopPrime || type == qv::kTypeSopDoublePrime ||
           type == qv::kTypeSopPrimeDebug || type == qv::kTypeSopDoublePrimeDebug;
  }
  int NumDataObjects() const { return (Header() >> 12) & 7; }
  // Extended only from revision 3.0 on (header bit 7 set).
  bool IsExtended() const { return IsSopFamily() && (Header() & 0x8000) && (Header() & 0x0080); }
  bool IsDataMessage() const { return IsSopFamily() && !IsExtended() && NumDataObjects() != 0; }
  bool IsControlMessage() const { return IsSopFamily() && !IsExtended() && NumDataObjects() == 0; }
  int GetMessageType() const { return (Header() & 0x0080) ? (Header() & 0x1F) : (Header() & 0x0F); }
  // Packets come from a pool of huge-page slabs: a large capture holds many of them for long.
  static void* operator new(size_t size);
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* p, size_t size) noexcept;
  bool IsReset() const {
    if (type == qv::kTypeHardReset || type == qv::kTypeCableReset) return true;
    return type >= qv::kTypeSop && type <= qv::kTypeSopDoublePrime && IsControlMessage() &&
           GetMessageType() == qv::kCtrlSoftReset;
  }
};

// One VBUS/CC sample. Kept by value in the store (32 bytes); the owning store is the one holding it.
struct CVbusInfo {
  uint64_t time = 0;  // µs from the capture origin
  uint16_t vbusMv = 0;
  int16_t cc1Mv = 0;
  int16_t cc2Mv = 0;
  int16_t vbusMa = 0;
  int16_t cc1Ma = 0;
  int16_t cc2Ma = 0;
  uint64_t frameOffset = 0;  // record-file offset of the frame it came from
};
static_assert(sizeof(CVbusInfo) <= 32, "a stored sample costs at most 32 bytes");

namespace qv {
// Sizes of a run's bit and symbol arrays: the decode allocates them, the store counts them in its memory
// (the bits at their most, one a cell: a clean run's array holds just its bits).
inline int BitArrayBytes(int bits) { return bits / 8 + 1; }
inline int MaxSymbols(int bitCount) { return (bitCount + 4) / 5; }

// A message's VBUS/CC snapshot: the six readings of one sample (the caller sets `hasVbus`).
inline void CopyReadings(CCCPacket& p, const CVbusInfo& s) {
  p.vbusMv = s.vbusMv;
  p.vbusMa = s.vbusMa;
  p.cc1Mv = s.cc1Mv;
  p.cc2Mv = s.cc2Mv;
  p.cc1Ma = s.cc1Ma;
  p.cc2Ma = s.cc2Ma;
}
}  // namespace qv

struct PacketStatistics {
  int32_t total = 0;
  int32_t cc1Messages = 0;
  int32_t cc2Messages = 0;
  int32_t noPreamble = 0;
  int32_t crcErrors = 0;
  int32_t noEop = 0;
  int32_t badUnitInterval = 0;
  int32_t sopCount = 0;
  int32_t sopPrimeCount = 0;
  int32_t sopDoublePrimeCount = 0;
  int32_t hardResetCount = 0;
  int32_t cableResetCount = 0;
  int32_t sopPrimeDebugCount = 0;
  int32_t sopDoublePrimeDebugCount = 0;
  int32_t otherOrderedSetCount = 0;
  int32_t sourceRole = 0;
  int32_t sinkRole = 0;
  int32_t dfpRole = 0;
  int32_t ufpRole = 0;
  int32_t controlTypeCount[32] = {};
  int32_t dataTypeCount[32] = {};
  int32_t extendedTypeCount[32] = {};
};

namespace qv {
// Adds one filed message to the statistics.
void CountStatistics(const CCCPacket& p, PacketStatistics& stats);
}  // namespace qv

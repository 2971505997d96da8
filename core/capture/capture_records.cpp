#include "core/capture/capture_records.h"

#include "core/capture/packet_pool.h"
#include "core/util/huge_pages.h"

namespace {
qv::CBlockPool& PacketPool() {
  static qv::CBlockPool pool(sizeof(CCCPacket));
  return pool;
}
}  // namespace

void* CCCPacket::operator new(size_t size) {
  void* p = size == sizeof(CCCPacket) ? PacketPool().Allocate() : ::operator new(size);
  if (!p) throw std::bad_alloc();
  return p;
}

void* CCCPacket::operator new(size_t size, const std::nothrow_t&) noexcept {
  return size == sizeof(CCCPacket) ? PacketPool().Allocate() : ::operator new(size, std::nothrow);
}

void CCCPacket::operator delete(void* p, size_t size) noexcept {
  if (size == sizeof(CCCPacket))
    PacketPool().Free(p);
  else
    ::operator delete(p);
}

namespace qv {

void PrefaultPackets(size_t count) { PacketPool().Prefault(count); }

void CountStatistics(const CCCPacket& p, PacketStatistics& st) {
  ++st.total;
  if (p.ccLine == 0)
    ++st.cc1Messages;
  else
    ++st.cc2Messages;
  if (!p.preambleFound) ++st.noPreamble;
  if (!p.eopFound) ++st.noEop;
  if (!UnitIntervalInRange(p.unitInterval)) ++st.badUnitInterval;
  switch (p.type) {
    case kTypeSop:
      ++st.sopCount;
      break;
    case kTypeSopPrime:
      ++st.sopPrimeCount;
      break;
    case kTypeSopDoublePrime:
      ++st.sopDoublePrimeCount;
      break;
    case kTypeSopPrimeDebug:
      ++st.sopPrimeDebugCount;
      break;
    case kTypeSopDoublePrimeDebug:
      ++st.sopDoublePrimeDebugCount;
      break;
    case kTypeHardReset:
      ++st.hardResetCount;
      return;
    case kTypeCableReset:
      ++st.cableResetCount;
      return;
    default:
      ++st.otherOrderedSetCount;
      return;
  }
  if (!p.crcOk) ++st.crcErrors;
  if (p.type == kTypeSop) {
    const uint16_t hdr = p.Header();
    if (hdr & 0x0100)
      ++st.sourceRole;
    else
      ++st.sinkRole;
    if (hdr & 0x0020)
      ++st.dfpRole;
    else
      ++st.ufpRole;
  }
  if (!p.crcOk) return;
  const int t = p.GetMessageType();
  if (p.IsExtended())
    ++st.extendedTypeCount[t];
  else if (p.NumDataObjects() != 0)
    ++st.dataTypeCount[t];
  else
    ++st.controlTypeCount[t];
}

}  // namespace qv

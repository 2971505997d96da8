/*
 * Gives packets a pooled allocator and adds filed messages to statistics. Any allocation exactly
 * the size of a CCCPacket goes to one shared block pool, and any other size goes to the global
 * heap. The sized delete applies the same size test, so each block returns to the allocator it
 * came from. CountStatistics adds `by` to every counter that applies to one message.
 */
#include "core/capture/capture_records.h"

#include "core/capture/packet_pool.h"
#include "core/util/huge_pages.h"

namespace {
qv::CBlockPool& PacketPool() {
  // A function-local static is built on the first call, and C++ makes that initialisation
  // thread-safe.
  static qv::CBlockPool pool(sizeof(CCCPacket));
  return pool;
}
}  // namespace

void* CCCPacket::operator new(size_t size) {
  void* p = size == sizeof(CCCPacket) ? PacketPool().Allocate() : ::operator new(size);
  // The pool may hand back null: this throwing form turns that into bad_alloc, while the nothrow
  // form below passes the null on.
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

void CountStatistics(const CCCPacket& p, PacketStatistics& st, int32_t by) {
  st.total += by;
  if (p.ccLine == 0)
    st.cc1Messages += by;
  else
    st.cc2Messages += by;
  if (!p.preambleFound) st.noPreamble += by;
  if (!p.eopFound) st.noEop += by;
  if (!UnitIntervalInRange(p.unitInterval)) st.badUnitInterval += by;
  switch (p.type) {
    case kTypeSop:
      st.sopCount += by;
      break;
    case kTypeSopPrime:
      st.sopPrimeCount += by;
      break;
    case kTypeSopDoublePrime:
      st.sopDoublePrimeCount += by;
      break;
    case kTypeSopPrimeDebug:
      st.sopPrimeDebugCount += by;
      break;
    case kTypeSopDoublePrimeDebug:
      st.sopDoublePrimeDebugCount += by;
      break;
    case kTypeHardReset:
      st.hardResetCount += by;
      // Resets and other ordered sets return here, so the CRC, header and message-type counts
      // below only ever see the SOP family.
      return;
    case kTypeCableReset:
      st.cableResetCount += by;
      return;
    default:
      st.otherOrderedSetCount += by;
      return;
  }
  if (!p.crcOk) st.crcErrors += by;
  if (p.type == kTypeSop) {
    const uint16_t hdr = p.Header();
    if (hdr & 0x0100)
      st.sourceRole += by;
    else
      st.sinkRole += by;
    if (hdr & 0x0020)
      st.dfpRole += by;
    else
      st.ufpRole += by;
  }
  if (!p.crcOk) return;
  // Only messages with a good CRC reach this point. The type is at most 31 because of the 0x1F
  // mask, so it always indexes inside the 32-entry arrays.
  const int t = p.GetMessageType();
  if (p.IsExtended())
    st.extendedTypeCount[t] += by;
  else if (p.NumDataObjects() != 0)
    st.dataTypeCount[t] += by;
  else
    st.controlTypeCount[t] += by;
}

}  // namespace qv

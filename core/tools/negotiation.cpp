/*
 * Walks the capture's messages once, in store order, and builds one Negotiation per request,
 * keeping a pointer to the one still open. Source capabilities open a new negotiation. Sink
 * requests fill it, or start another under the same offer. The source's Accept, Reject, Wait and
 * PS_RDY answer it, and resets seen meanwhile are attached to it. Offered objects come from the
 * data objects or, for EPR capabilities, from the reassembled extended block, and the settled VBUS
 * is looked up in the store's samples after PS_RDY.
 */
#include "core/tools/negotiation.h"

#include <algorithm>

#include "core/pd/field_bits.h"
#include "core/pd/pd_names.h"

namespace qv {

namespace {

// A nonzero power role bit counts as sent by the source; every source-or-sink decision in the walk
// rests on this one bit.
bool FromSource(const CCCPacket& p) { return GetPowerRoleBit(p) != 0; }

// Positions are 1-based and keep their numbering across skipped zero words, so a request's object
// position still matches: data objects [A, 0, B] give positions 1 and 3.
std::vector<OfferedObject> OfferedObjects(const CCCPacket& p) {
  std::vector<OfferedObject> objects;
  auto add = [&](int position, uint32_t word) {
    if (word != 0) objects.push_back({position, word, DecodePowerObject(word)});  // 0: an empty position
  };
  if (!p.IsExtended()) {
    for (int i = 0; i < p.NumDataObjects(); ++i) add(i + 1, GetDataObject(p, i));
    return objects;
  }
  // EPR capabilities: the reassembled block, on the message that carries it whole.
  if (!p.chunkBuffer || p.chunkTotal == 0) return objects;
  const CFieldBitSource block = CFieldBitSource::ForBlock(p);
  // Only whole 32-bit words are read: 26 readable bytes give 6 objects and the 2 trailing bytes
  // are dropped.
  const size_t words = ReadableBlockBytes(p) / 4;
  for (size_t w = 0; w < words; ++w) add(static_cast<int>(w + 1), block.Word(static_cast<int64_t>(4 * w)));
  return objects;
}

// The settled VBUS after PS_RDY: the newest sample at the settle time, when the capture reaches that far.
std::optional<double> VbusAfter(const CCaptureStore& store, uint64_t psRdyTime) {
  // Example: PS_RDY at 1000000 µs gives 1050000 µs; a newest sample there of 20000 mV at 1049500
  // µs returns 20.0 V.
  const uint64_t at = psRdyTime + kVbusSettleUs;
  const auto& samples = store.Samples();
  // With no sample at or past the settle time, the capture ends too early to tell.
  if (samples.empty() || samples.back().time < at) return std::nullopt;
  const CVbusInfo* s = store.SampleAtOrBefore(at);
  // A newest sample taken at or before PS_RDY itself is no settled reading, so a gap in the
  // samples over the whole window gives no value.
  if (s == nullptr || s->time <= psRdyTime) return std::nullopt;
  return s->vbusMv / 1000.0;
}

}  // namespace

std::vector<Negotiation> FindNegotiations(const CCaptureStore& store) {
  std::vector<Negotiation> out;
  Negotiation* cur = nullptr;
  int capsMessageId = -1;
  int requestMessageId = -1;
  for (const auto& owned : store.Packets()) {
    // Packets are read in store order up to the first empty slot.
    if (!owned) break;
    const CCCPacket& p = *owned;
    if (p.type == kTypeHardReset || p.type == kTypeCableReset) {
      // Hard and Cable Resets before any capabilities or request belong to no negotiation and are
      // dropped.
      if (cur) cur->resets.push_back({p.time, p.index, OrderedSetName(p.type)});
      continue;
    }
    // Skipped here: other ordered sets, messages without a preamble or with a bad CRC, and any
    // shorter than the 2-byte header.
    if (p.type != kTypeSop || !p.preambleFound || !p.crcOk || p.byteCount < 2) continue;
    const int type = p.GetMessageType();
    const int id = GetMessageId(p);
    const bool source = FromSource(p);
    if (p.IsControlMessage()) {
      // Soft_Reset is recorded from either side, before the source check below.
      if (type == kCtrlSoftReset && cur) cur->resets.push_back({p.time, p.index, "Soft_Reset"});
      if (!source || !cur || !cur->requestIndex) continue;
      // Only the first answer counts; a later Accept, Reject or Wait under the same request is
      // ignored.
      if ((type == kCtrlAccept || type == kCtrlReject || type == kCtrlWait) && cur->answer.empty()) {
        cur->answer = type == kCtrlAccept ? "Accept" : type == kCtrlReject ? "Reject" : "Wait";
        cur->answerTime = p.time;
      } else if (type == kCtrlPsRdy && cur->answer == "Accept" && !cur->psRdyIndex) {
        cur->psRdyIndex = p.index;
        cur->psRdyTime = p.time;
        cur->vbusAfter = VbusAfter(store, p.time);
        if (cur->vbusAfter && cur->requested)
          cur->vbusWithinOffer = VoltageWithinOffer(cur->requested->offer, *cur->vbusAfter,
                                                    cur->request.outputVoltage, kVbusTolerance);
      }
      continue;
    }
    const bool eprCaps = p.IsExtended() && type == kExtEprSourceCapabilities;
    if (source && ((p.IsDataMessage() && type == kDataSourceCapabilities) || eprCaps)) {
      std::vector<OfferedObject> offered = OfferedObjects(p);
      if (eprCaps && offered.empty()) continue;  // a later chunk: its first chunk made the offer
      // A copy sent again before any request (no GoodCRC came) is the same offer.
      if (cur && !cur->requestIndex && id == capsMessageId && cur->epr == eprCaps &&
          cur->offered.size() == offered.size() &&
          std::equal(offered.begin(), offered.end(), cur->offered.begin(),
                     [](const OfferedObject& a, const OfferedObject& b) { return a.word == b.word; }))
        continue;
      // Each new offer starts a fresh negotiation and forgets the previous request's message id,
      // so the retry check below cannot match across offers.
      Negotiation n;
      n.capsIndex = p.index;
      n.capsTime = p.time;
      n.epr = eprCaps;
      n.offered = std::move(offered);
      out.push_back(std::move(n));
      // cur always points at out.back() and is set again after every push_back, since growing the
      // vector may move its elements.
      cur = &out.back();
      capsMessageId = id;
      requestMessageId = -1;
      continue;
    }
    const bool eprRequest = type == kDataEprRequest;
    // Only the sink's Request and EPR_Request go past this point; the request object is the first
    // data object.
    if (source || !p.IsDataMessage() || (type != kDataRequest && !eprRequest)) continue;
    const uint32_t rdo = GetDataObject(p, 0);
    if (cur && cur->requestIndex) {
      if (cur->answer.empty() && id == requestMessageId && rdo == cur->rdo) continue;  // a retry
      // Any other request after one already made starts a negotiation that shares the offer but
      // not the answer, PS_RDY or resets.
      Negotiation next;  // asked again under the same offer
      next.capsIndex = cur->capsIndex;
      next.capsTime = cur->capsTime;
      next.epr = cur->epr;
      next.offered = cur->offered;
      out.push_back(std::move(next));
      cur = &out.back();
    } else if (!cur) {
      // A request before any capabilities in the capture gets a negotiation without capsIndex or
      // offered objects.
      out.emplace_back();
      cur = &out.back();
    }
    cur->requestIndex = p.index;
    cur->requestTime = p.time;
    cur->rdo = rdo;
    // epr stays set once either the offer or a request is EPR.
    cur->epr = cur->epr || eprRequest;
    requestMessageId = id;
    const int position = RdoPosition(rdo);
    // An EPR_Request carries a copy of the requested object as its second data object, which is
    // taken as is.
    if (eprRequest && p.NumDataObjects() >= 2) {
      const uint32_t copy = GetDataObject(p, 1);
      cur->requested = OfferedObject{position, copy, DecodePowerObject(copy)};
    } else {
      for (const OfferedObject& o : cur->offered)
        if (o.position == position) cur->requested = o;
      // Otherwise the object comes from the capabilities message the packet refers to, when the
      // position lies inside it: position 3 reads data object index 2.
      if (!cur->requested && p.sourceCapsRef && position >= 1 &&
          position <= p.sourceCapsRef->NumDataObjects()) {
        const uint32_t word = GetDataObject(*p.sourceCapsRef, position - 1);
        cur->requested = OfferedObject{position, word, DecodePowerObject(word)};
      }
    }
    const uint32_t pdo = cur->requested ? cur->requested->word : 0;
    // Without a known object the request is decoded without one.
    cur->request = DecodeRequestObject(rdo, cur->requested ? &pdo : nullptr);
  }
  return out;
}

}  // namespace qv

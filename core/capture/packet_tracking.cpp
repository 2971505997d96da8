// The cross-message part of decoding: sender ports through power-role swaps, the Source_Capabilities a
// Request answers, chunked extended messages and the VBUS snapshot.
#include <algorithm>
#include <cstring>

#include "core/capture/capture_store.h"
#include "core/capture/packet_decoder.h"

namespace qv {

namespace {

uint32_t OtherPort(uint32_t port) { return port == 1 ? 2 : port == 2 ? 1 : port; }

void ResetReassembly(DecoderState& d) {
  d.reassembly.reset();
  d.expectedChunk = -1;
  d.reassemblyTotal = 0;
  d.reassemblyReceived = 0;
}

}  // namespace

void TrackSenderPort(CCCPacket& p, DecoderState& d) {
  // A Hard Reset abandons a swap under way, whatever stage it reached.
  if (p.type == kTypeHardReset) d.swapInProgress = false;
  if (p.type < kTypeSop || p.type > kTypeSopDoublePrime) return;
  const uint16_t hdr = p.Header();
  const bool bit5 = hdr & 0x0020;
  const bool bit8 = hdr & 0x0100;
  // A message that fails its CRC was not received by the other end either: it gets a sender from the table
  // as it stands but changes nothing in it.
  const bool received = p.crcOk;

  if (p.type == kTypeSop) {
    if (d.swapInProgress && d.ufpPort != 0)
      p.senderPort = bit5 ? d.dfpPort : d.ufpPort;
    else
      p.senderPort = bit8 ? d.sourcePort : d.sinkPort;
    if (received && (d.dfpPort == 0 || d.ufpPort == 0)) {
      if (bit5) {
        d.dfpPort = p.senderPort;
        d.ufpPort = OtherPort(p.senderPort);
      } else {
        d.ufpPort = p.senderPort;
        d.dfpPort = OtherPort(p.senderPort);
      }
    }
  }

  const int msgType = p.GetMessageType();
  if (received && p.IsControlMessage()) {
    if (msgType == kCtrlPrSwap) {
      d.swapInProgress = true;
      d.swapAccepted = false;
      d.swapInitiator = static_cast<int32_t>(p.senderPort);
      d.psRdyInitiator = d.psRdyOther = false;
    } else if (d.swapInProgress) {
      if (msgType == kCtrlAccept) {
        d.swapAccepted = true;
      } else if (msgType == kCtrlReject || msgType == kCtrlWait || msgType == kCtrlSoftReset) {
        // Refused, or the protocol started afresh: an Accept that follows a Soft_Reset answers the reset.
        d.swapInProgress = false;
      } else if (msgType == kCtrlPsRdy && d.swapAccepted) {
        uint32_t& entry = bit8 ? d.sourcePort : d.sinkPort;
        entry = OtherPort(entry);
        p.senderPort = entry;
        if (static_cast<int32_t>(entry) == d.swapInitiator)
          d.psRdyInitiator = true;
        else
          d.psRdyOther = true;
        if (d.psRdyInitiator && d.psRdyOther) d.swapInProgress = false;
      }
    }
  } else if (received && p.IsDataMessage()) {
    if (msgType == kDataSourceCapabilities && p.senderPort == d.sourcePort) d.lastSourceCaps = &p;
    if (msgType == kDataRequest && p.senderPort == d.sinkPort) p.sourceCapsRef = d.lastSourceCaps;
  }

  if (p.type == kTypeSopPrime || p.type == kTypeSopDoublePrime) {
    if (bit8)
      p.senderPort = 3;
    else if (d.dfpPort == 0 || d.dfpPort == d.sourcePort)
      p.senderPort = d.sourcePort;
  }
}

void Reassemble(CCCPacket& p, DecoderState& d) {
  // Hard and Cable Resets count even with a bad CRC; a Soft_Reset only with a good one.
  if (p.type == kTypeHardReset || p.type == kTypeCableReset || (p.crcOk && p.IsReset())) {
    ResetReassembly(d);
    return;
  }
  if (p.type < kTypeSop || p.type > kTypeSopDoublePrimeDebug) return;
  // A chunk that fails its CRC is sent again; taking its bytes would corrupt the message and make the good
  // copy look out of order.
  if (!p.crcOk) return;
  if (!p.IsExtended()) return;

  const uint16_t x = p.ExtHeader();
  const uint32_t dataSize = x & 0x1FF;
  const bool requestChunk = x & 0x0400;
  const int chunkNumber = (x >> 11) & 0xF;
  const bool chunked = x & 0x8000;

  // A chunk request carries data size 0 and must not disturb the message being reassembled.
  if (chunked && requestChunk) return;

  if (!chunked || dataSize < 26) {
    if (dataSize == 0) {
      ResetReassembly(d);
      return;
    }
    // The block is read from the message's own bytes, as far as it announces: have them all at hand
    // (without the memory, the bytes held are all the block there is).
    if (4 + dataSize > p.data.Stored()) p.data.StoreAll();
    p.chunkBuffer = p.data.data() + 4;
    p.chunkTotal = dataSize;
    p.chunkLength = static_cast<int32_t>(dataSize);
    p.chunkOffset = 0;
    p.ownsChunkBuffer = false;
    ResetReassembly(d);
    return;
  }

  const int payload = p.NumDataObjects() * 4 - 2;
  if (dataSize > 260 || static_cast<int>(dataSize) < payload) {
    ResetReassembly(d);
    return;
  }

  int copied = 0;
  uint32_t offset = 0;
  if (d.reassembly && d.reassemblyTotal == dataSize && chunkNumber == d.expectedChunk) {
    copied = std::min(static_cast<int>(d.reassemblyTotal - d.reassemblyReceived), payload);
    if (copied <= 0) {
      ResetReassembly(d);
      return;
    }
    offset = d.reassemblyReceived;
    std::memcpy(d.reassembly->data() + offset, p.data.data() + 4, static_cast<size_t>(copied));
    p.ownsChunkBuffer = false;
  } else {
    ResetReassembly(d);
    if (chunkNumber != 0) return;
    d.reassembly = std::make_shared<std::vector<uint8_t>>(dataSize, 0);
    d.reassemblyTotal = dataSize;
    d.reassemblyReceived = 0;
    d.expectedChunk = 0;
    d.reassemblyFrom = p.absTime;
    copied = std::max(payload, 0);
    std::memcpy(d.reassembly->data(), p.data.data() + 4, static_cast<size_t>(copied));
    p.ownsChunkBuffer = true;
  }

  p.chunkShared = d.reassembly;
  p.chunkBuffer = d.reassembly->data();
  p.chunkTotal = d.reassemblyTotal;
  p.chunkOffset = offset;
  p.chunkLength = copied;
  d.reassemblyReceived += static_cast<uint32_t>(copied);
  if (d.reassemblyReceived >= d.reassemblyTotal) {
    ResetReassembly(d);
    return;
  }
  d.expectedChunk += 1;
  if (d.expectedChunk >= 10) ResetReassembly(d);
}

void TakeVbusSnapshot(CCCPacket& p, const CCaptureStore& store) {
  if (store.SampleCount() == 0 || p.absTime >= store.LastSampleTime()) return;
  // Newest sample at or before the packet's time; the oldest one when every sample is later.
  const CVbusInfo* s = store.SampleAtOrBefore(p.time);
  if (!s) s = &store.Samples().front();
  CopyReadings(p, *s);
  p.hasVbus = true;
}

namespace {

// The steps after the cells are settled: the count of doubtful cells taken as half or full, and the
// tolerant reading of a run without a message.
void SettleRun(CCCPacket& p, bool classified, const DecodeOptions& options) {
  int repaired = 0;
  // Only cells classed between are ever taken as half or full.
  if (classified && p.edges && p.ambiguousCount > 0) {
    for (int i = 0; i < p.edgeCount; ++i) {
      const int c = p.edges[i].Class();
      if (c == kClsAsHalf || c == kClsAsFull) ++repaired;
    }
  }
  p.repairedCount = repaired;
  // Only a run without a message (a reset needs no CRC and is no rejection) is read again.
  if (options.tolerant && !p.crcOk && p.type != kTypeHardReset && p.type != kTypeCableReset) RecoverRun(p);
}

}  // namespace

RunOutcome DecodeRunAlone(CCCPacket& p, uint64_t captureOrigin, const DecodeOptions& options) {
  p.time = p.absTime - captureOrigin;
  ResetDecodeFields(p);
  RunOutcome outcome;
  if (p.edgeCount > 0 && DecodeCleanRun(p) == kNotClean && Classify(p)) {
    outcome.classified = true;
    if (p.shortCount <= 10 && p.longCount <= 10) {
      if (Repair(p) == 0)
        ExtractBits(p);
      else
        outcome.needsSearch = true;
    }
  }
  if (!outcome.needsSearch) SettleRun(p, outcome.classified, options);
  return outcome;
}

const char* FinishRun(CCCPacket& p, RunOutcome outcome, DecoderState& decoder, const CCaptureStore& store,
                      const DecodeOptions& options) {
  if (outcome.needsSearch) {
    decoder.search.allowed += DecoderState::kSearchStepsPerCell * static_cast<uint64_t>(p.edgeCount);
    if (!Search(p, kClsAsHalf, &decoder.search)) Search(p, kClsAsFull, &decoder.search);
    SettleRun(p, outcome.classified, options);
  }
  // The only allocations of the chain: the bits once the run is classed, the symbols once a preamble is
  // found.
  const char* outOfMemory = nullptr;
  if (p.edgeCount > 0 && p.edges && !p.bits) outOfMemory = "No Momory";
  if (p.preambleFound && !p.symbols) outOfMemory = "No Memory";

  TrackSenderPort(p, decoder);
  Reassemble(p, decoder);
  TakeVbusSnapshot(p, store);
  return outOfMemory;
}

const char* DecodePacket(CCCPacket& p, uint64_t captureOrigin, DecoderState& decoder,
                         const CCaptureStore& store, const DecodeOptions& options) {
  return FinishRun(p, DecodeRunAlone(p, captureOrigin, options), decoder, store, options);
}

}  // namespace qv

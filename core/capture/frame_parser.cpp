#include "core/capture/frame_parser.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/capture/capture_store.h"
#include "core/capture/frame_format.h"

namespace qv {

namespace {

constexpr int64_t kEndOfRunTickProduct = 480;  // gap x divider: 10 µs at 48 MHz
// The gap only matters up to the end-of-run threshold; capping it keeps a line idle for hours from
// overflowing.
constexpr int64_t kGapCap = int64_t{1} << 40;

void ResetLine(LineState& ls) {
  ls.currentTime = kNone64;
  ls.tickCount = kNone64;
  ls.gap = 0;
  ls.lastByte = -1;
  ls.lastDistinct = -1;
  ls.repeatCount = 0;
}

void Submit(ParserState& ps, std::unique_ptr<CCCPacket> packet) {
  if (packet) ps.closed.push_back(std::move(packet));
}

void CloseRun(ParserState& ps, LineState& ls) {
  std::unique_ptr<CCCPacket> p = std::move(ls.open);
  if (p->edgeCount >= 4)
    Submit(ps, std::move(p));
  else
    ps.edgeArrays.Return(std::move(p->edges));
}

bool AllBytesEqual(const uint8_t* bytes, uint8_t value) {
#ifdef __SSE2__
  // One decision for the whole frame: a loop leaving at the first difference mispredicts on active frames.
  const __m128i v = _mm_set1_epi8(static_cast<char>(value));
  __m128i eq = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), v);
  for (int off : {16, 32, 40})
    eq = _mm_and_si128(eq, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + off)), v));
  return _mm_movemask_epi8(eq) == 0xFFFF;
#else
  uint64_t pattern = 0x0101010101010101ull * value;
  for (int i = 0; i < kEdgeBytesPerFrame; i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes + i, 8);
    if (w != pattern) return false;
  }
  return true;
#endif
}

// Inside a run nearly every byte is an edge right after another. For the frame's 56 bytes this gives each
// byte's advance from the byte before it (the first from `prev`) and a mask of the bytes that are such
// edges: a change of value, by less than the run-closing gap. `cells` gets the cell each would append, as
// the four bytes of an EdgeCell.
uint64_t EdgeAdvances(const uint8_t* bytes, int prev, int closeGap, uint8_t* diff, uint32_t* cells) {
  const uint8_t limit = static_cast<uint8_t>(std::min(closeGap - 1, 255));
  uint64_t good = 0;
  // The tails past the frame's bytes are read by whole-group sums and copies: keep them defined.
  std::memset(diff + kEdgeBytesPerFrame, 0, kFrameSize - kEdgeBytesPerFrame);
  std::memset(cells + kEdgeBytesPerFrame, 0, 4 * sizeof(uint32_t));
#ifdef __SSE2__
  // Chunks at 0, 16, 32 and 40 (the last overlapping) keep the loads inside the frame; byte -1 is the
  // frame's divider byte, replaced below.
  const __m128i zero = _mm_setzero_si128();
  const __m128i lim = _mm_set1_epi8(static_cast<char>(limit));
  for (int off : {0, 16, 32, 40}) {
    const __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + off));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + off - 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(diff + off), _mm_sub_epi8(cur, before));
  }
  diff[0] = static_cast<uint8_t>(bytes[0] - prev);
  for (int off : {0, 16, 32, 40}) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(diff + off));
    const __m128i bad = _mm_or_si128(
        _mm_cmpeq_epi8(d, zero), _mm_xor_si128(_mm_cmpeq_epi8(_mm_max_epu8(d, lim), lim), _mm_set1_epi8(-1)));
    const uint64_t m = static_cast<uint16_t>(~_mm_movemask_epi8(bad));
    good |= off == 40 ? (m >> 8) << 48 : m << off;
    // Cells of {ticks, class and role 0, bit index 0xFFFF}.
    const __m128i ones = _mm_set1_epi8(-1);
    const __m128i lo = _mm_unpacklo_epi8(d, zero), hi = _mm_unpackhi_epi8(d, zero);
    __m128i* out = reinterpret_cast<__m128i*>(cells + off);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(lo, ones));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(lo, ones));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(hi, ones));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(hi, ones));
  }
#else
  for (int k = 0; k < kEdgeBytesPerFrame; ++k) {
    diff[k] = static_cast<uint8_t>(bytes[k] - (k ? bytes[k - 1] : prev));
    if (diff[k] != 0 && diff[k] <= limit) good |= uint64_t{1} << k;
    const EdgeCell cell = NewCell(diff[k]);
    std::memcpy(cells + k, &cell, sizeof cell);
  }
#endif
  return good;
}

// Sum of a[from..to), to <= kEdgeBytesPerFrame; a holds at least 64 bytes.
uint32_t SumOfBytes(const uint8_t* a, int from, int to) {
#ifdef __SSE2__
  const __m128i lo = _mm_set1_epi8(static_cast<char>(from - 1)), hi = _mm_set1_epi8(static_cast<char>(to));
  __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m128i total = _mm_setzero_si128();
  for (int off = 0; off < kEdgeBytesPerFrame; off += 16) {
    const __m128i inside = _mm_and_si128(_mm_cmpgt_epi8(index, lo), _mm_cmplt_epi8(index, hi));
    const __m128i bytes = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + off)), inside);
    total = _mm_add_epi64(total, _mm_sad_epu8(bytes, _mm_setzero_si128()));
    index = _mm_add_epi8(index, _mm_set1_epi8(16));
  }
  return static_cast<uint32_t>(_mm_cvtsi128_si32(total) + _mm_cvtsi128_si32(_mm_srli_si128(total, 8)));
#else
  uint32_t sum = 0;
  for (int j = from; j < to; ++j) sum += a[j];
  return sum;
#endif
}

}  // namespace

std::unique_ptr<EdgeCell[]> CEdgeArrays::Take() {
  if (spare.empty()) {
    if (AllocationRefused(AllocSite::kEdgeArray)) return nullptr;
    return std::unique_ptr<EdgeCell[]>(new (std::nothrow) EdgeCell[kMaxEdgeCells]);
  }
  std::unique_ptr<EdgeCell[]> cells = std::move(spare.back());
  spare.pop_back();
  return cells;
}

void CloseBothLines(ParserState& ps) {
  for (LineState& ls : ps.line) {
    Submit(ps, std::move(ls.open));
    ResetLine(ls);
  }
}

bool InSequence(const ParserState& ps, const uint8_t* frame) {
  const uint16_t word = ReadU16(frame);
  const int s = word & 0x0F;
  const int q = (word >> 4) & 0xFF;
  return ps.lastSequence >= 0 && ps.lastSubIndex >= 0 && ((ps.lastSubIndex + 1) & 7) == s &&
         (q == ps.lastSequence || (q == ((ps.lastSequence + 1) & 0xFF) && s == 0));
}

void FollowEdgeFrame(ParserState& ps, const uint8_t* frame) {
  const bool inSequence = InSequence(ps, frame);
  const uint16_t word = ReadU16(frame);
  ps.tickDivider = TickDividerOf(frame);
  ps.lastSequence = (word >> 4) & 0xFF;
  ps.lastSubIndex = word & 0x0F;
  if (!inSequence) CloseBothLines(ps);  // CC1's open run goes first
}

void ParseEdgeFrame(ParserState& ps, const uint8_t* frame, uint64_t frameOffset) {
  FollowEdgeFrame(ps, frame);
  const uint16_t word = ReadU16(frame);
  const int s = word & 0x0F;
  const int lineIndex = LineOf(frame);
  const int64_t div = ps.tickDivider;

  LineState& ls = ps.line[lineIndex];
  const uint32_t raw = ReadU32(frame + 2);
  ls.timeExtension = StampExtension(ls.timeExtension, ls.lastRawTime, raw);
  ls.lastRawTime = raw;
  const uint64_t t = ls.timeExtension + raw;

  if (ls.currentTime == kNone64) {
    if (s != 0) return;
    ls.currentTime = t;
    ls.tickCount = t * 48 / static_cast<uint64_t>(div);
  } else if (s == 0) {
    uint64_t diff = t > ls.currentTime ? t - ls.currentTime : ls.currentTime - t;
    if (diff > 500 && !ls.open) {
      ls.currentTime = t;
      ls.tickCount = t * 48 / static_cast<uint64_t>(div);
    }
  }

  const uint8_t* bytes = frame + kEdgeBytesOffset;
  int i = 0;
  // Idle fast path: a frame of nothing but counter wraps, advanced in closed form.
  if (ls.lastByte >= 0 && AllBytesEqual(bytes, static_cast<uint8_t>(ls.lastByte))) {
    // The first repeat moves to the wrap (256 - F ticks, a whole wrap when F is 0), every further one 256.
    const int64_t adv =
        (ls.lastDistinct > 0 ? 256 - ls.lastDistinct : 256) + 256 * int64_t{kEdgeBytesPerFrame - 1};
    ls.repeatCount = std::min(ls.repeatCount + kEdgeBytesPerFrame, 1 << 30);  // only "one or more" matters
    ls.gap = std::min(ls.gap + adv, kGapCap);
    ls.tickCount += static_cast<uint64_t>(adv);
    ls.lastDistinct = 0;
    ls.currentTime = ls.tickCount * static_cast<uint64_t>(div) / 48;
    if (ls.open && ls.gap * div >= kEndOfRunTickProduct) CloseRun(ps, ls);
    return;
  }

  // The byte loop works on local copies: stores into the edge cells would otherwise force every line-state
  // field to be re-read from memory after each byte.
  if (ls.lastByte == -1) {
    // The first byte after a start only tells the counter's value.
    ls.lastByte = ls.lastDistinct = bytes[0];
    i = 1;
  }
  int lastByte = ls.lastByte, lastDistinct = ls.lastDistinct, repeats = ls.repeatCount;
  const int frameStartByte = lastByte;
  alignas(16) uint8_t advances[kFrameSize];
  alignas(16)
      uint32_t advanceCells[kFrameSize];  // raw cells: an EdgeCell array would be initialised per frame
  uint64_t edgeMask = 0;
  bool advancesReady = false;
  int64_t gap = ls.gap;
  uint64_t ticks = ls.tickCount;
  const int64_t closeGap = (kEndOfRunTickProduct + div - 1) / div;  // gap x div >= 480  <=>  gap >= this
  // The open run's cells are appended through locals too, and written back when it closes or the frame ends.
  CCCPacket* open = ls.open.get();
  EdgeCell* cells = open ? open->edges.get() : nullptr;
  int cellCount = open ? open->edgeCount : 0;
  bool openHadEdge = false;  // the open run got an edge in this frame
  auto flushRun = [&] {
    if (!open) return;
    open->edgeCount = cellCount;
    if (openHadEdge) open->lastByteOffset = frameOffset + 63;
  };
  auto flush = [&] {
    ls.lastByte = lastByte;
    ls.lastDistinct = lastDistinct;
    ls.repeatCount = repeats;
    ls.gap = gap;
    ls.tickCount = ticks;
    flushRun();
  };
  for (; i < kEdgeBytesPerFrame; ++i) {
    if (cells != nullptr && gap == 0 && lastDistinct == lastByte &&
        cellCount <= kMaxEdgeCells - kEdgeBytesPerFrame - 4) {
      // Right after an edge, the edges that follow only append cells: take them in bulk and leave repeats,
      // a run's end and its first cells to the general path below.
      if (!advancesReady) {
        edgeMask = EdgeAdvances(bytes, frameStartByte, closeGap, advances, advanceCells);
        advancesReady = true;
      }
      const uint64_t ahead = ~(edgeMask >> i);
      const int k = std::min(i + std::countr_zero(ahead), kEdgeBytesPerFrame);
      if (k != i) {
        ticks += SumOfBytes(advances, i, k);
        // Whole groups of four cells: the few copied past k are overwritten or never counted, and the
        // guard above leaves room for them.
        for (int j = i; j < k; j += 4)
          std::memcpy(static_cast<void*>(cells + cellCount + (j - i)), advanceCells + j,
                      4 * sizeof(EdgeCell));
        cellCount += k - i;
        lastByte = lastDistinct = bytes[k - 1];
        repeats = 0;
        openHadEdge = true;
        i = k;
        if (i == kEdgeBytesPerFrame) break;
      }
    }
    const int b = bytes[i];
    // Ticks advanced from the last distinct value F: for an edge D - F, across a wrap when D < F (an edge
    // at F itself is no advance); for a repeat (D = 0) up to the wrap, a whole wrap when F is 0. (Read
    // literally as "0 below two repeats", the first wrap after an edge at counter value 0 would be lost.)
    const bool edge = b != lastByte;
    int64_t adv;
    if (edge) {
      repeats = 0;
      adv = b - lastDistinct;
      if (adv < 0) adv += 256;
      lastDistinct = b;
    } else {
      repeats = 1;  // only "one or more" matters
      adv = 256 - lastDistinct;
      lastDistinct = 0;
    }
    gap += adv;  // bounded: an edge resets it, and idle frames take the capped path above
    ticks += static_cast<uint64_t>(adv);
    lastByte = b;
    if (open && gap >= closeGap) {
      flush();
      CloseRun(ps, ls);
      open = nullptr;
      cells = nullptr;
    }
    if (!edge) continue;
    if (!open) {
      // The current time is only needed here and at the frame's end, so it is derived from the tick count
      // on demand rather than after every byte.
      ls.currentTime = ticks * static_cast<uint64_t>(div) / 48;
      auto p = std::unique_ptr<CCCPacket>(
          AllocationRefused(AllocSite::kPacket) ? nullptr : new (std::nothrow) CCCPacket);
      if (!p) {  // out of memory: the pass stops at this frame
        ps.outOfMemory = true;
        flush();
        return;
      }
      p->firstFrameOffset = frameOffset;
      p->absTime = ls.currentTime;
      p->ccLine = lineIndex;
      p->tickDivider = ps.tickDivider;
      open = p.get();
      ls.open = std::move(p);
      cellCount = 0;
    } else {
      if (!cells) {
        if (!open->edges) open->edges = ps.edgeArrays.Take();
        cells = open->edges.get();
        if (!cells) {  // out of memory: the pass stops at this frame
          ps.outOfMemory = true;
          flush();
          return;
        }
      }
      if (cellCount < kMaxEdgeCells) cells[cellCount++] = NewCell(static_cast<uint8_t>(gap & 0xFF));
    }
    openHadEdge = true;
    gap = 0;
  }
  flush();
  if (ls.tickCount != kNone64) ls.currentTime = ls.tickCount * static_cast<uint64_t>(div) / 48;
}

void ParseSampleFrame(ParserState& ps, CCaptureStore& store, const uint8_t* frame, uint64_t frameOffset) {
  int n = ReadU16(frame) & 0x0F;
  if (n > kMaxSamplesPerFrame) n = kMaxSamplesPerFrame;
  for (int k = 0; k < n; ++k) {
    const uint8_t* s = frame + 2 + 16 * k;
    uint32_t raw = ReadU32(s);
    ps.sampleExtension = StampExtension(ps.sampleExtension, ps.lastSampleRaw, raw);
    ps.lastSampleRaw = raw;
    uint64_t e = ps.sampleExtension + raw;
    if (ps.captureOrigin == kNone64) ps.captureOrigin = e;

    CVbusInfo v;
    v.time = e - ps.captureOrigin;
    v.vbusMv = ReadU16(s + 4);
    v.vbusMa = RawCurrentToMa(static_cast<int16_t>(ReadU16(s + 6)));
    v.cc1Mv = static_cast<int16_t>(ReadU16(s + 8));
    v.cc1Ma = RawCurrentToMa(static_cast<int16_t>(ReadU16(s + 10)));
    v.cc2Mv = static_cast<int16_t>(ReadU16(s + 12));
    v.cc2Ma = RawCurrentToMa(static_cast<int16_t>(ReadU16(s + 14)));
    v.frameOffset = frameOffset;
    store.AppendSample(v, e);
  }
}

}  // namespace qv

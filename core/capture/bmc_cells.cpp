// BMC cells: cell classes, the pairing repair and the trial of doubtful cells, bits and the preamble.
#include "core/capture/bmc_cells.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "core/capture/alloc_sites.h"
#include "core/capture/line_code.h"
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/util/little_endian.h"

namespace qv {

namespace {

// A trial of doubtful cells can in principle branch on every one of them; real traffic needs a handful of
// repairs, so a budget of trials per run keeps hostile input from running for ever (and the file's
// SearchBudget bounds the work of all runs together).
constexpr int kSearchBudget = 4096;

bool IsHalfLike(int cls) { return cls == kClsHalf || cls == kClsAsHalf; }

// The unresolved stretches Repair leaves are maximal runs of role-less cells, each bounded by cells with a
// role, and Repair leaves each of them exactly as it found it. A trial changes one doubtful cell, so only
// the stretch holding it can change: the trial repairs that stretch alone, counts the role-less cells to
// know whether everything is resolved, and undoes its changes through a log.
struct CSearch {
  CSearch(CCCPacket& packet, SearchBudget* file) : p(packet), fileBudget(file) {
    for (int i = 1; i < p.edgeCount; ++i) roleless += p.edges[i].Role() == kRoleNone;
    Spend(static_cast<uint64_t>(p.edgeCount));
  }
  struct Stretch {
    int from, to;  // cells from..to, inclusive
  };

  CCCPacket& p;
  SearchBudget* fileBudget;
  int budget = kSearchBudget;
  int roleless = 0;  // role-less cells from cell 1 on
  std::vector<std::pair<int, EdgeCell>> undo;
  std::vector<Stretch> left;  // unresolved stretches of all open trials, each trial's on top of its parent's

  void Spend(uint64_t steps) {
    if (fileBudget) fileBudget->used += steps;
  }
  bool FileBudgetLeft() const { return !fileBudget || fileBudget->used < fileBudget->allowed; }

  EdgeCell& Touch(int i) {
    undo.emplace_back(i, p.edges[i]);
    return p.edges[i];
  }
  void GiveRole(int i, int role) {
    EdgeCell& e = Touch(i);
    if (e.Role() == kRoleNone) --roleless;
    e.SetRole(role);
  }
  void Rollback(size_t mark) {
    while (undo.size() > mark) {
      EdgeCell& e = p.edges[undo.back().first];
      if (undo.back().second.Role() == kRoleNone && e.Role() != kRoleNone) ++roleless;
      e = undo.back().second;
      undo.pop_back();
    }
  }

  // Repair's rules on the role-less stretch from..to alone; the stretches it leaves unresolved go to `left`.
  void RepairStretch(int a, int end) {
    EdgeCell* c = p.edges.get();
    auto pair = [&](int i) {
      if (c[i].Class() == kClsBetween) Touch(i).SetClass(kClsAsHalf);
      if (c[i + 1].Class() == kClsBetween) Touch(i + 1).SetClass(kClsAsHalf);
      GiveRole(i, kRoleOneFirst);
      GiveRole(i + 1, kRoleOneSecond);
    };
    auto halfOrBetween = [&](int i) { return IsHalfLike(c[i].Class()) || c[i].Class() == kClsBetween; };
    uint64_t steps = 0;
    while (a <= end) {
      ++steps;
      const int cls = c[a].Class();
      if (cls == kClsFull || cls == kClsAsFull) {
        GiveRole(a, kRoleZero);
        ++a;
        continue;
      }
      if (a == end) {  // a single role-less cell
        if (cls == kClsBetween) {
          Touch(a).SetClass(kClsAsFull);
          GiveRole(a, kRoleZero);
        } else {
          GiveRole(a, kRoleUnusable);
        }
        ++a;
        continue;
      }
      if (IsHalfLike(cls) && halfOrBetween(a + 1)) {
        pair(a);
        a += 2;
        continue;
      }
      bool shrunk = false;
      while (end - a + 1 >= 2 && IsHalfLike(c[end].Class()) && halfOrBetween(end - 1)) {
        ++steps;
        pair(end - 1);
        end -= 2;
        shrunk = true;
      }
      if (shrunk) continue;
      left.push_back({a, end});
      break;
    }
    Spend(steps);
  }

  // The stretch holding role-less cell f: from the trial that made `parentLeft` (its unresolved stretches
  // start there), else by walking to the neighbours with a role.
  Stretch StretchOf(int f, size_t parentLeft) {
    for (size_t k = parentLeft; k < left.size(); ++k)
      if (left[k].from <= f && f <= left[k].to) return left[k];
    Stretch s{f, f};
    while (s.from > 1 && p.edges[s.from - 1].Role() == kRoleNone) --s.from;
    while (s.to + 1 < p.edgeCount && p.edges[s.to + 1].Role() == kRoleNone) ++s.to;
    const int cells = s.to - s.from + 1;
    Spend(static_cast<uint64_t>(cells));
    return s;
  }

  // One trial: the first doubtful cell at or after `from` taken as `mode`; `parentLeft` indexes the
  // stretches its parent trial left.
  bool Run(int mode, int from, size_t parentLeft) {
    if (--budget < 0 || !FileBudgetLeft()) return false;
    const size_t mark = undo.size();
    const size_t leftMark = left.size();
    const int n = p.edgeCount;
    int f = from;
    while (f < n && p.edges[f].Class() != kClsBetween) ++f;
    const int walked = f - from + 1;
    Spend(static_cast<uint64_t>(walked));
    if (f >= n) return false;
    const Stretch s = StretchOf(f, parentLeft);
    Touch(f).SetClass(mode);
    RepairStretch(s.from, s.to);
    bool ok = false;
    if (roleless == 0) {
      Spend(static_cast<uint64_t>(n));
      ok = ExtractBits(p);
    } else {
      ok = Run(kClsAsHalf, f + 1, leftMark) || Run(kClsAsFull, f + 1, leftMark);
    }
    left.resize(leftMark);
    if (!ok) Rollback(mark);
    return ok;
  }
};

}  // namespace

void ResetDecodeFields(CCCPacket& p) {
  p.preambleFound = false;
  p.preambleStart = -1;
  p.preambleLength = 0;
  p.sopStart = -1;
  p.eopBit = -1;
  p.unitInterval = 0.0f;
  p.crcOk = false;
  p.hasCrc = false;
  p.receivedCrc = 0xFFFFFFFFu;
  p.eopFound = false;
  p.orderedSet = {0xFE, 0xFE, 0xFE, 0xFE};
  p.type = kTypeNoOrderedSet;
  p.byteCount = 0;
  p.senderPort = 0;
  p.sourceCapsRef = nullptr;
  p.ownsChunkBuffer = false;
  p.chunkBuffer = nullptr;
  p.chunkShared.reset();
  p.chunkTotal = 0;
  p.chunkOffset = 0;
  p.chunkLength = 0;
  p.durationTicks = 0;
  p.bitCount = 0;
  p.firstOneEdge = 0;
  p.halfCount = p.fullCount = p.ambiguousCount = p.shortCount = p.longCount = 0;
  p.repairedCount = 0;
  p.symbols.reset();
  p.symbolCount = 0;
  p.hasVbus = false;
  p.recovered = false;
}

namespace {

// Half a unit interval in ticks: from cells 1..150 when the run has them, else 3.3 µs. Single precision
// throughout, rounded after every operation in this order.
float HalfUiTicks(const CCCPacket& p) {
  float x = 3.3f;
  if (p.edgeCount >= 151) {
    int32_t sum = 0;
    for (int i = 1; i <= 150; ++i) sum += p.edges[i].ticks;
    float t = static_cast<float>(p.tickDivider * sum);
    t = t / 48.0f;
    t = t / 50.0f;
    t = t * 0.5f;
    x = t;
  }
  float h = x * 48.0f;
  h = h / static_cast<float>(p.tickDivider);
  h = h * 0.5f;
  return h;
}

// A cell's class depends only on its 8-bit tick count, through the quotient count x 10 / half (single
// precision). The quotient never falls as the count grows, so each class is an interval of counts: its
// bounds are found once per run, next to an estimate, with a couple of divisions.
class CCellClasses {
 public:
  explicit CCellClasses(float halfTicks)
      : half(halfTicks),
        halfFrom(FirstTicksWithQuotient(6)),
        halfTo(FirstTicksWithQuotient(13)),
        fullFrom(FirstTicksWithQuotient(16)),
        fullTo(FirstTicksWithQuotient(26)) {}

  int Class(int ticks) const {
    return ticks < halfFrom   ? kClsShort
           : ticks < halfTo   ? kClsHalf
           : ticks < fullFrom ? kClsBetween
           : ticks < fullTo   ? kClsFull
                              : kClsLong;
  }
  // The first cell has no between or long class.
  int FirstCellClass(int ticks) const {
    return ticks < halfFrom ? kClsShort : ticks < halfTo ? kClsHalf : kClsFull;
  }
  static uint8_t CodeOf(int cls) {
    return static_cast<uint8_t>(cls | ((cls == kClsFull ? kRoleZero : kRoleNone) << 3));
  }

 private:
  int Quotient(int ticks) const {
    float q = static_cast<float>(ticks * 10);
    q = q / half;
    // A run whose first cells are all 0 ticks measures a UI of 0: keep the division defined.
    return q >= 0.0f && q < 1000.0f ? static_cast<int>(q) : (q >= 1000.0f ? 1000 : 0);
  }
  // The smallest tick count whose quotient reaches `bound` (256 when none does).
  int FirstTicksWithQuotient(int bound) const {
    const float estimate = static_cast<float>(bound) * half / 10.0f;
    int t =
        estimate >= 0.0f && estimate < 256.0f ? static_cast<int>(estimate) : (estimate >= 256.0f ? 256 : 0);
    while (t > 0 && Quotient(t - 1) >= bound) --t;
    while (t < 256 && Quotient(t) < bound) ++t;
    return t;
  }

  float half;

 public:
  // Half cells have counts in [halfFrom, halfTo), full cells in [fullFrom, fullTo).
  const int halfFrom, halfTo, fullFrom, fullTo;
};

// The first cell of each bit, for the unit interval over the preamble: on the stack of the extraction (not
// cleared, only its first bitCount entries are written and read). A thread-local array would be cleared
// whole for every thread and at the program's start.
using CellOfBit = uint16_t[kMaxEdgeCells + 1];

// Room for `bits` bits: at most one a cell while they are extracted into the array, the exact count once
// they are known.
bool AllocateBits(CCCPacket& p, int bits) {
  p.bits = AllocationRefused(AllocSite::kBits) ? SmallBytes()
                                               : NewSmallBytes(static_cast<size_t>(BitArrayBytes(bits)));
  // Only the first bitCount bytes are ever written or read; leaving the rest untouched spares its pages.
  return p.bits != nullptr;
}

bool FinishExtraction(CCCPacket& p, const uint16_t* cellOfBit);

}  // namespace

bool Classify(CCCPacket& p) {
  if (p.edgeCount > 0 && !p.edges) return false;
  p.durationTicks = 0;
  p.halfCount = p.fullCount = p.ambiguousCount = p.shortCount = p.longCount = 0;
  const int n = p.edgeCount;
  if (!AllocateBits(p, n)) return false;
  CCellClasses classes(HalfUiTicks(p));

  // Locals throughout: a store into a cell (a byte) could otherwise alias any field of the packet.
  int32_t counts[5] = {};
  EdgeCell* cells = p.edges.get();
  int32_t duration = 0;
  if (n > 0) {
    const int cls = classes.FirstCellClass(cells[0].ticks);
    ++counts[cls];
    cells[0].classRole = CCellClasses::CodeOf(cls);
    duration = cells[0].ticks;
  }
  for (int i = 1; i < n; ++i) {
    const int ticks = cells[i].ticks;
    duration += ticks;
    const int cls = classes.Class(ticks);
    ++counts[cls];
    cells[i].classRole = CCellClasses::CodeOf(cls);
  }
  p.durationTicks = duration;
  p.shortCount = counts[kClsShort];
  p.halfCount = counts[kClsHalf];
  p.fullCount = counts[kClsFull];
  p.ambiguousCount = counts[kClsBetween];
  p.longCount = counts[kClsLong];

  // No pairing pass here: its first branch takes every pair of role-less cells, and the half cells it would
  // pair never have a role after classification, so it can never assign one. Repair does the pairing.
  return true;
}

int DecodeCleanRun(CCCPacket& p) {
  const int n = p.edgeCount;
  if (n <= 0 || !p.edges) return kNotClean;
  const EdgeCell* cells = p.edges.get();
  CCellClasses classes(HalfUiTicks(p));
  // The first cell takes no part in pairing: a full one is a zero, any other gives no bit.
  const int cls0 = classes.FirstCellClass(cells[0].ticks);

  // Pass 1: a bit mask of the half cells from cell 1 on; a cell neither half nor full ends the shortcut.
  const int halfFrom = classes.halfFrom, halfTo = classes.halfTo;
  const int fullFrom = classes.fullFrom, fullTo = classes.fullTo;
  constexpr int kWords = kMaxEdgeCells / 64 + 1;
  uint64_t halfMask[kWords + 1] = {};  // one spare word: the look-ahead past the last
  const int words = (n + 63) / 64;
  int32_t duration = 0;
  int i = 0;
#ifdef __SSE2__
  {
    // Sixteen cells at a time: their tick bytes packed into one vector and tested against both intervals.
    auto inside = [](__m128i t, int from, int to) {
      if (to <= from) return _mm_setzero_si128();
      const __m128i x = _mm_sub_epi8(t, _mm_set1_epi8(static_cast<char>(from)));
      const __m128i last = _mm_set1_epi8(static_cast<char>(to - from - 1));
      return _mm_cmpeq_epi8(_mm_min_epu8(x, last), x);
    };
    const __m128i lowByte = _mm_set1_epi32(0xFF);
    const auto* v = reinterpret_cast<const __m128i*>(cells);
    for (; i + 16 <= n; i += 16, v += 4) {
      const __m128i t = _mm_packus_epi16(_mm_packs_epi32(_mm_and_si128(_mm_loadu_si128(v), lowByte),
                                                         _mm_and_si128(_mm_loadu_si128(v + 1), lowByte)),
                                         _mm_packs_epi32(_mm_and_si128(_mm_loadu_si128(v + 2), lowByte),
                                                         _mm_and_si128(_mm_loadu_si128(v + 3), lowByte)));
      unsigned halves16 = static_cast<unsigned>(_mm_movemask_epi8(inside(t, halfFrom, halfTo)));
      unsigned fulls16 = static_cast<unsigned>(_mm_movemask_epi8(inside(t, fullFrom, fullTo)));
      if (i == 0) {  // the first cell is classed apart
        halves16 &= ~1u;
        fulls16 |= 1u;
      }
      if ((halves16 | fulls16) != 0xFFFF) return kNotClean;
      halfMask[i >> 6] |= static_cast<uint64_t>(halves16) << (i & 63);
      const __m128i sums = _mm_sad_epu8(t, _mm_setzero_si128());
      duration += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
  }
#endif
  for (; i < n; ++i) {
    const int ticks = cells[i].ticks;
    duration += ticks;
    if (i == 0) continue;
    const bool half =
        static_cast<unsigned>(ticks - halfFrom) < static_cast<unsigned>(std::max(halfTo - halfFrom, 0));
    const bool full =
        static_cast<unsigned>(ticks - fullFrom) < static_cast<unsigned>(std::max(fullTo - fullFrom, 0));
    if (!half && !full) return kNotClean;
    halfMask[i >> 6] |= static_cast<uint64_t>(half) << (i & 63);
  }

  // Pass 2, 64 cells at a time. Repair on nothing but half and full cells pairs the halves of each run of
  // halves from its start: the cells at an odd distance from the start are second halves (a 1 bit from
  // the cell before); a full cell is a 0 bit. A run of odd length ends in a single half, which stops
  // extraction once a bit has been taken, unless it is the last cell. Whether a run started at an even or
  // odd cell is found for all runs at once: adding a 1 at each even start clears exactly those runs.
  constexpr uint64_t kEven = 0x5555555555555555ull, kOdd = ~kEven;
  uint8_t out[kWords * 8];  // scratch first: a run that turns out not to be clean must leave no trace
  CellOfBit cellOfBit;
  int count = 0, firstOne = -1;
  uint64_t acc = 0;
  if (cls0 == kClsFull) {
    cellOfBit[0] = 0;
    count = 1;
  }
  int halves = 0;
  for (int k = 0; k < words; ++k) halves += std::popcount(halfMask[k]);
  bool stopped = false, runGoesOn = false, runStartedEven = false;
  for (int k = 0; k < words && !stopped; ++k) {
    const uint64_t h = halfMask[k], next = halfMask[k + 1];
    const int cellsHere = std::min(64, n - 64 * k);
    uint64_t valid = cellsHere == 64 ? ~uint64_t{0} : (uint64_t{1} << cellsHere) - 1;
    if (k == 0) valid &= ~uint64_t{1};
    const uint64_t starts = h & ~((h << 1) | (runGoesOn ? 1u : 0u));
    const uint64_t evenRuns = h & ~(h + ((starts & kEven) | (runGoesOn && runStartedEven ? 1u : 0u)));
    const uint64_t secondHalves = (evenRuns & kOdd) | (h & ~evenRuns & kEven);
    const uint64_t goesOn = (h >> 63) & next & 1 ? uint64_t{1} << 63 : 0;
    uint64_t singles = h & ~((h >> 1) | goesOn) & ~secondHalves;
    if (k == words - 1) singles &= ~(uint64_t{1} << ((n - 1) & 63));  // the last cell is no stop
    uint64_t emit = (~h & valid) | secondHalves;
    while (singles) {
      const uint64_t below = (singles & (0 - singles)) - 1;
      if (count + std::popcount(emit & below) > 0) {
        emit &= below;
        stopped = true;
        break;
      }
      singles &= singles - 1;
    }
    while (emit) {
      const int bitPos = std::countr_zero(emit);
      const uint64_t one = (secondHalves >> bitPos) & 1;
      const int cell = 64 * k + bitPos - static_cast<int>(one);
      if (count == 0 && one) firstOne = cell;
      cellOfBit[count] = static_cast<uint16_t>(cell);
      acc |= one << (count & 63);
      if ((++count & 63) == 0) {
        WriteU64(out + (count / 64 - 1) * 8, acc);
        acc = 0;
      }
      emit &= emit - 1;
    }
    runGoesOn = goesOn != 0;
    runStartedEven = (evenRuns >> 63) & 1;
  }
  if (count & 63) WriteU64(out + (count / 64) * 8, acc);
  const int fulls = n - 1 - halves;

  if (!AllocateBits(p, count)) return kCleanStopped;
  std::memcpy(p.bits.get(), out, static_cast<size_t>((count + 7) / 8));
  p.durationTicks = duration;
  p.shortCount = cls0 == kClsShort ? 1 : 0;
  p.halfCount = halves + (cls0 == kClsHalf ? 1 : 0);
  p.fullCount = fulls + (cls0 == kClsFull ? 1 : 0);
  p.ambiguousCount = p.longCount = 0;
  p.bitCount = count;
  if (firstOne >= 0) p.firstOneEdge = firstOne;
  if (stopped) return kCleanStopped;
  return FinishExtraction(p, cellOfBit) ? kCleanGood : kCleanBad;
}

namespace {

// Repair, with or without recording the old value of every cell it changes.
template <bool kLog>
int RepairImpl(CCCPacket& p, std::vector<std::pair<int, EdgeCell>>* log) {
  const int n = p.edgeCount;
  EdgeCell* c = p.edges.get();
  auto touch = [&](int i) __attribute__((always_inline))->EdgeCell& {
    if constexpr (kLog) log->emplace_back(i, c[i]);
    return c[i];
  };
  auto pair = [&](int i) __attribute__((always_inline)) {
    if (c[i].Class() == kClsBetween) touch(i).SetClass(kClsAsHalf);
    if (c[i + 1].Class() == kClsBetween) touch(i + 1).SetClass(kClsAsHalf);
    touch(i).SetRole(kRoleOneFirst);
    touch(i + 1).SetRole(kRoleOneSecond);
  };
  auto pairable = [&](int i) __attribute__((always_inline)) {
    return IsHalfLike(c[i + 1].Class()) || c[i + 1].Class() == kClsBetween;
  };
  int unresolved = 0;
  int a = 1;
  while (a < n) {
    if (c[a].Role() != kRoleNone) {
      ++a;
      continue;
    }
    const int cls = c[a].Class();
    if (cls == kClsFull || cls == kClsAsFull) {
      touch(a).SetRole(kRoleZero);
      ++a;
      continue;
    }
    const bool single = a + 1 >= n || c[a + 1].Role() != kRoleNone;
    if (single) {
      if (cls == kClsBetween) {
        EdgeCell& e = touch(a);
        e.SetClass(kClsAsFull);
        e.SetRole(kRoleZero);
      } else {
        touch(a).SetRole(kRoleUnusable);
      }
      ++a;
      continue;
    }
    if (IsHalfLike(cls) && pairable(a)) {
      pair(a);
      a += 2;
      continue;
    }
    // From the end of the run of role-less cells: pair while its last two cells allow it.
    int last = a + 1;
    while (last + 1 < n && c[last + 1].Role() == kRoleNone) ++last;
    const int run = last - a + 1;
    bool shrunk = false;
    while (last - a + 1 >= 2 && IsHalfLike(c[last].Class()) &&
           (IsHalfLike(c[last - 1].Class()) || c[last - 1].Class() == kClsBetween)) {
      pair(last - 1);
      last -= 2;
      shrunk = true;
    }
    if (shrunk) continue;  // examine a again
    unresolved += run;
    a += run;
  }
  return unresolved;
}

}  // namespace

int Repair(CCCPacket& p) { return RepairImpl<false>(p, nullptr); }

int RepairCells(CCCPacket& p, std::vector<std::pair<int, EdgeCell>>* log) {
  return log ? RepairImpl<true>(p, log) : RepairImpl<false>(p, nullptr);
}

bool Search(CCCPacket& p, int mode, SearchBudget* fileBudget) {
  CSearch search(p, fileBudget);
  return search.Run(mode, 0, 0);
}

bool ExtractBits(CCCPacket& p) {
  const int n = p.edgeCount;
  EdgeCell* c = p.edges.get();
  uint8_t* out = p.bits.get();
  CellOfBit cellOfBit;
  // Bits are gathered a byte at a time in `acc` and stored whole.
  int count = 0;
  unsigned acc = 0;
  bool ok = true;
  for (int i = 0; i < n; ++i) {
    const int role = c[i].Role();
    if (role == kRoleZero || role == kRoleOneFirst) {
      c[i].bitIndex = static_cast<uint16_t>(count);
      cellOfBit[count] = static_cast<uint16_t>(i);
      if (role == kRoleOneFirst) {
        if (count == 0) p.firstOneEdge = i;
        acc |= 1u << (count & 7);
      }
      if ((++count & 7) == 0) {
        out[(count >> 3) - 1] = static_cast<uint8_t>(acc);
        acc = 0;
      }
    } else {
      c[i].bitIndex = 0xFFFF;
      if (role != kRoleOneSecond && i != 0 && i != n - 1 && count > 0) {
        ok = false;
        break;
      }
    }
  }
  if (count & 7) out[count >> 3] = static_cast<uint8_t>(acc);
  p.bitCount = count;
  if (!ok) return false;
  return FinishExtraction(p, cellOfBit);
}

namespace {

bool FinishExtraction(CCCPacket& p, const uint16_t* cellOfBit) {
  // Preamble: at least 60 alternations; bit 0 is the first "previous" bit.
  if (p.bitCount < 2) return false;
  int prev = p.Bit(0);
  int b = -1, j = 0, lastOne = -1;
  bool found = false;
  for (int i = 1; i < p.bitCount; ++i) {
    const int bit = p.Bit(i);
    if (bit == prev) {
      if (j >= 60) break;
      b = -1;
      j = 0;
    } else {
      ++j;
      if (b < 0) b = i - 1;
      if (bit == 1) lastOne = i;
      if (j >= 60) found = true;
    }
    prev = bit;
  }
  if (!found) return false;
  p.preambleStart = b;
  p.sopStart = lastOne + 1;
  p.preambleLength = lastOne + 1 - b;
  p.preambleFound = true;

  // Unit interval over the preamble: the cells from the one starting bit b + 1 up to the one starting bit
  // lastOne + 1, when both bits exist.
  if (p.edges && b + 1 < p.bitCount && lastOne + 1 < p.bitCount) {
    const EdgeCell* c = p.edges.get();
    int64_t sum = 0;
    for (int i = cellOfBit[b + 1]; i < cellOfBit[lastOne + 1]; ++i) sum += c[i].ticks;
    float ui = static_cast<float>(p.tickDivider * sum);
    ui = ui / static_cast<float>(lastOne - b);
    ui = ui / 48.0f;
    p.unitInterval = ui;
  }

  return DecodeFromSymbols(p);
}

}  // namespace

}  // namespace qv

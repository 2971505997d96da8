// The tolerant reading of a rejected run: cells measured per polarity, every edge on the half-cell grid of
// the run's own clock (glitch pairs cancel or merge), bit sync from the ordered set, then the strict line
// code and CRC.
#include "core/capture/tolerant_decode.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <utility>

#include "core/capture/line_code.h"

namespace qv {

namespace {

constexpr int kMaxEdges = kMaxEdgeCells + 1;
// Half cells a run may span: a gap closes a run long before it reaches this many of them.
constexpr int kMaxSlots = 4 * kMaxEdgeCells;
// Ordered sets tried per bit alignment: the first one after the preamble is the real one in practice, and
// every trial is one more chance for noise to pass a CRC.
constexpr int kTrialsPerAlignment = 4;
// Cells narrower than this share of a half cell (a quarter unit interval) may be glitch pulses.
constexpr double kGlitchShare = 0.5;

// Per-thread work space: a run is at most kMaxEdgeCells cells, and nothing here outlives one call.
struct Scratch {
  int width[kMaxEdgeCells];      // cells after merging glitch pairs, ticks
  int firstEdge[kMaxEdgeCells];  // the run's edge that opens each merged cell
  double pos[kMaxEdges];         // edge positions corrected for a lopsided duty cycle, ticks
  int slot[kMaxEdges];           // half-cell grid point of each edge
  uint8_t odd[kMaxSlots + 2];    // an odd number of edges on the grid point: a transition
  uint8_t bits[kMaxEdges];
  int sorted[kMaxEdgeCells];  // widths in order
};
thread_local std::unique_ptr<Scratch> tScratch;

// Distance of a width from the nearest whole number (at least one) of half cells, in half cells.
double GridError(double width, double half) {
  const double q = width / half;
  return std::fabs(q - std::max(1.0, std::round(q)));
}

struct Clusters {
  double half = 0, full = 0;
  bool ok = false;
};

// Two means over the widths from `from` in steps of `step`: the half and the full cells of the run. Widths
// far above a full cell (the run's last gap, a dropped edge) take no part.
Clusters TwoMeans(const int* w, int n, int from, int step, double half, double full) {
  Clusters c;
  for (int round = 0; round < 12; ++round) {
    const double split = (half + full) / 2, ceiling = full * 1.6;
    double sumHalf = 0, sumFull = 0;
    int nHalf = 0, nFull = 0;
    for (int i = from; i < n; i += step) {
      if (w[i] > ceiling) continue;
      if (w[i] < split) {
        sumHalf += w[i];
        ++nHalf;
      } else {
        sumFull += w[i];
        ++nFull;
      }
    }
    if (nHalf == 0 || nFull == 0) return c;
    half = sumHalf / nHalf;
    full = sumFull / nFull;
  }
  c.half = half;
  c.full = full;
  c.ok = half > 0.5 && full > 1.4 * half && full < 2.8 * half;
  return c;
}

// Merges glitch pairs (two edges closer than a quarter unit interval) into the cell around them. Where a
// pulse leaves two narrow cells side by side, the pair whose removal leaves widths nearest the grid goes.
int MergeGlitches(const EdgeCell* cells, int n, double half, Scratch& s) {
  const double bound = half * kGlitchShare;
  auto narrow = [&](int i) { return cells[i].ticks < bound; };
  int m = 0;
  int i = 0;
  while (i < n) {
    if (!narrow(i)) {
      s.width[m] = cells[i].ticks;
      s.firstEdge[m++] = i;
      ++i;
      continue;
    }
    if (m == 0 || i == n - 1) {  // an edge at either end of the run with nothing to pair: drop it
      ++i;
      continue;
    }
    const bool nextNarrow = i + 2 < n && narrow(i + 1);
    if (nextNarrow) {
      // This cell is a glitch (prev + i + i+1 | i+2) or the next one is (prev | i + i+1 + i+2).
      const double a = s.width[m - 1] + cells[i].ticks + cells[i + 1].ticks;
      const double b = cells[i].ticks + cells[i + 1].ticks + cells[i + 2].ticks;
      const double costA = GridError(a, half) + GridError(cells[i + 2].ticks, half);
      const double costB = GridError(s.width[m - 1], half) + GridError(b, half);
      if (costB < costA) {
        s.width[m] = static_cast<int>(b);
        s.firstEdge[m++] = i;
        i += 3;
        continue;
      }
    }
    s.width[m - 1] += cells[i].ticks + (i + 1 < n ? cells[i + 1].ticks : 0);
    i += 2;
  }
  return m;
}

struct Grid {
  double origin = 0;  // position of grid point 0, ticks
  double period = 0;  // half cell, ticks
};

// Places every edge on the half-cell grid of the clock fitted to the edges before it (least squares over
// the edges placed so far, older ones weighing less by `forget` each): the fit steadies as the run goes on,
// and edges far from their grid point do not move it. The first edges take `half` as their period. Returns
// the final grid, with period 0 when the run leaves the grid.
Grid FollowClock(Scratch& s, int edges, double half, double forget) {
  // Until a few edges are placed, their fit's period is noisier than the measured one.
  constexpr int kSettle = 24;
  double n = 0, ss = 0, sp = 0, sss = 0, ssp = 0;  // weighted sums over placed edges: 1, slot, pos, ...
  Grid g{s.pos[0], half};
  int at = 0;
  for (int k = 0; k < edges; ++k) {
    const int j = std::max(at, static_cast<int>(std::floor((s.pos[k] - g.origin) / g.period + 0.5)));
    if (j > kMaxSlots) return Grid{0, 0};
    at = j;
    s.slot[k] = j;
    // An edge far from its grid point may sit on the wrong one: it does not steer the fit.
    const double offset = s.pos[k] - g.origin - g.period * j;
    if (k >= kSettle && std::fabs(offset) > g.period * 0.3) continue;
    n = n * forget + 1;
    ss = ss * forget + j;
    sp = sp * forget + s.pos[k];
    sss = sss * forget + static_cast<double>(j) * j;
    ssp = ssp * forget + j * s.pos[k];
    const double var = sss - ss * ss / n;
    if (k >= kSettle && var > 0) {
      const double period = (ssp - ss * sp / n) / var;
      if (period > half * 0.8 && period < half * 1.25) g.period = period;
    }
    g.origin = (sp - g.period * ss) / n;
  }
  return g;
}

// The straight grid that most edges sit close to: of `steps` + 1 periods around `center` (within `reach`
// of it, a share), the one that puts the most of the first `use` edges within a band of 0.7 half cells
// around one phase (the middle of the periods that do), with its origin in the middle of that band. Edges
// far off (a glitch, noise before the message) cannot tilt it.
Grid InlierGrid(const Scratch& s, int use, double center, double reach, int steps) {
  constexpr int kBins = 64, kBand = 45;  // 45 / 64: about 0.7 of a half cell
  int bestCount = -1, firstBest = 0, lastBest = 0;
  auto count = [&](double period, int& bandStart) {
    int hist[kBins] = {};
    for (int k = 0; k < use; ++k) {
      const double f = s.pos[k] / period;
      hist[std::min(kBins - 1, static_cast<int>((f - std::floor(f)) * kBins))]++;
    }
    int inside = 0;
    for (int b = 0; b < kBand; ++b) inside += hist[b];
    int best = inside;
    bandStart = 0;
    for (int b = 1; b < kBins; ++b) {
      inside += hist[(b + kBand - 1) % kBins] - hist[b - 1];
      if (inside > best) {
        best = inside;
        bandStart = b;
      }
    }
    return best;
  };
  const double from = center * (1 - reach), step = center * 2 * reach / steps;
  for (int i = 0; i <= steps; ++i) {
    int bandStart = 0;
    const int c = count(from + i * step, bandStart);
    if (c > bestCount) {
      bestCount = c;
      firstBest = lastBest = i;
    } else if (c == bestCount && lastBest == i - 1) {
      lastBest = i;
    }
  }
  Grid g;
  g.period = from + (firstBest + lastBest) / 2.0 * step;
  int bandStart = 0;
  count(g.period, bandStart);
  g.origin = (bandStart + kBand / 2.0) / kBins * g.period;
  return g;
}

// The run's straight grid: the band that holds the most edges, over the run's first edges around the
// measured half cell (which overlapping cells pull inwards), then finer over all of them.
Grid RunGrid(Scratch& s, int edges, double half) {
  Grid g = InlierGrid(s, std::min(edges, 256), half, 0.13, 400);
  if (edges > 256) g = InlierGrid(s, edges, g.period, 0.0013, 100);  // two steps either side
  // The band's middle is only as good as its bins: the least-squares line through the edges near their
  // grid points centres the grid on them.
  for (int round = 0; round < 2; ++round) {
    double n = 0, ss = 0, sp = 0, sss = 0, ssp = 0;
    const double first = std::floor((s.pos[0] - g.origin) / g.period + 0.5);
    for (int k = 0; k < edges; ++k) {
      const double j = std::floor((s.pos[k] - g.origin) / g.period + 0.5) - first;
      const double offset = s.pos[k] - g.origin - g.period * (j + first);
      if (std::fabs(offset) > g.period * 0.4) continue;
      n += 1;
      ss += j;
      sp += s.pos[k];
      sss += j * j;
      ssp += j * s.pos[k];
    }
    const double var = sss - ss * ss / n;
    if (n < 2 || var <= 0) break;
    const double period = (ssp - ss * sp / n) / var;
    if (!(std::fabs(period / g.period - 1) < 0.01)) break;
    g.origin = (sp - period * ss) / n - period * first;
    g.period = period;
  }
  return g;
}

// Every edge on its nearest point of a straight grid: one edge's error cannot move the others. False when
// the run leaves the grid.
bool PlaceOnStraightGrid(Scratch& s, int edges, Grid grid) {
  const double first = std::floor((s.pos[0] - grid.origin) / grid.period + 0.5);
  for (int k = 0; k < edges; ++k) {
    const double q = std::floor((s.pos[k] - grid.origin) / grid.period + 0.5) - first;
    if (!(q >= 0 && q <= kMaxSlots)) return false;
    s.slot[k] = static_cast<int>(q);
  }
  return true;
}

// Bits at one alignment of bit cells on the grid: a transition at the middle of a cell is a 1.
int BitsAt(const Scratch& s, int lastSlot, int alignment, uint8_t* bits) {
  int count = 0;
  for (int b = alignment; b + 2 <= lastSlot && count < kMaxEdges; b += 2) bits[count++] = s.odd[b + 1];
  return count;
}

// The line code from each plausible ordered set of the bits in turn; true with the first good CRC.
bool DecodeFromOrderedSets(const uint8_t* bits, int count, CCCPacket& trial) {
  auto code = [&](int at) {
    int c = 0;
    for (int k = 0; k < 5; ++k) c |= bits[at + k] << k;
    return DecodeLineCode(c);
  };
  auto isK = [](uint8_t sym) {
    return sym == kSymSync1 || sym == kSymSync2 || sym == kSymSync3 || sym == kSymRst2;
  };
  int trials = 0;
  for (int at = 0; at + 20 <= count && trials < kTrialsPerAlignment; ++at) {
    if (code(at) != kSymSync1 || !isK(code(at + 5)) || !isK(code(at + 10)) || !isK(code(at + 15))) continue;
    ++trials;
    trial.bits = NewSmallBytes(static_cast<size_t>(BitArrayBytes(count)), true);
    if (!trial.bits) return false;
    for (int i = 0; i < count; ++i)
      if (bits[i]) trial.bits[i >> 3] = static_cast<uint8_t>(trial.bits[i >> 3] | (1 << (i & 7)));
    trial.bitCount = count;
    trial.sopStart = at;
    trial.eopFound = false;
    trial.eopBit = -1;
    trial.hasCrc = false;
    trial.crcOk = false;
    trial.receivedCrc = 0xFFFFFFFFu;
    trial.byteCount = 0;
    if (DecodeFromSymbols(trial) && trial.crcOk && trial.IsSopFamily()) return true;
  }
  return false;
}

// Takes the trial's reading into the packet; the strict cell counters stay.
void Adopt(CCCPacket& p, CCCPacket& t, int firstOneEdge, float unitInterval) {
  p.bits = std::move(t.bits);
  p.bitCount = t.bitCount;
  p.symbols = std::move(t.symbols);
  p.symbolCount = t.symbolCount;
  p.sopStart = t.sopStart;
  p.eopFound = t.eopFound;
  p.eopBit = t.eopBit;
  p.orderedSet = t.orderedSet;
  p.type = t.type;
  p.data = std::move(t.data);
  p.byteCount = t.byteCount;
  p.hasCrc = t.hasCrc;
  p.receivedCrc = t.receivedCrc;
  p.crcOk = t.crcOk;
  // The run of alternating bits ahead of the ordered set, however short.
  int b = p.sopStart > 0 ? p.sopStart - 1 : 0;
  while (b > 0 && p.Bit(b - 1) != p.Bit(b)) --b;
  p.preambleFound = true;
  p.preambleStart = b;
  p.preambleLength = p.sopStart - b;
  p.unitInterval = unitInterval;
  p.firstOneEdge = firstOneEdge;
  p.recovered = true;
}

// The bits of the edges as placed, at either alignment of bit cells; adopted with the first good CRC.
bool DecodeFromGrid(CCCPacket& p, Scratch& s, int edges, CCCPacket& trial, double period) {
  const int lastSlot = s.slot[edges - 1];
  std::fill(s.odd, s.odd + lastSlot + 1, uint8_t{0});
  for (int k = 0; k < edges; ++k) s.odd[s.slot[k]] ^= 1;
  // Every bit cell starts with a transition: the alignment that misses fewer of them first.
  int missing[2] = {0, 0};
  for (int j = 0; j <= lastSlot; ++j) missing[j & 1] += s.odd[j] == 0;
  const int order[2] = {missing[0] <= missing[1] ? 0 : 1, missing[0] <= missing[1] ? 1 : 0};
  for (int alignment : order) {
    const int count = BitsAt(s, lastSlot, alignment, s.bits);
    if (!DecodeFromOrderedSets(s.bits, count, trial)) continue;
    int firstOne = 0;
    if (s.bits[0]) {
      for (int k = 0; k < edges - 1; ++k) {
        if (s.slot[k] == alignment) {
          firstOne = s.firstEdge[k];
          break;
        }
      }
    }
    Adopt(p, trial, firstOne, static_cast<float>(2 * period * p.tickDivider / 48.0));
    return true;
  }
  return false;
}

// Reads the cells s.width[0..m): measured per polarity, placed on the run's grid, decoded. `period` gets
// the grid's half cell in ticks (0 when the run leaves the grid).
bool ReadCells(CCCPacket& p, Scratch& s, int m, const Clusters& all, double& period) {
  period = 0;
  // Measured again per polarity: a lopsided duty cycle shortens one level's cells and lengthens the other's.
  Clusters pol[2] = {TwoMeans(s.width, m, 0, 2, all.half, all.full),
                     TwoMeans(s.width, m, 1, 2, all.half, all.full)};
  if (!pol[0].ok || !pol[1].ok) pol[0] = pol[1] = TwoMeans(s.width, m, 0, 1, all.half, all.full);
  if (!pol[0].ok) return false;
  const double half = (pol[0].half + pol[1].half + (pol[0].full + pol[1].full) / 2) / 4;
  double bias[2] = {0, 0};
  for (int k = 0; k < 2; ++k) bias[k] = ((pol[k].half - half) + (pol[k].full - 2 * half)) / 2;
  if (std::fabs(bias[0] - bias[1]) < 0.1 * half) bias[0] = bias[1] = 0;

  const int edges = m + 1;
  s.pos[0] = 0;
  for (int k = 0; k < m; ++k) s.pos[k + 1] = s.pos[k] + s.width[k] - bias[k & 1];
  auto usable = [&](const Grid& g) { return g.period > half * 0.8 && g.period < half * 1.25; };

  // Every edge on the nearest point of the run's straight grid; then the clock fitted edge by edge from
  // that grid's period, with a long and a short memory, for a transmitter whose clock drifts.
  CCCPacket trial;
  trial.tickDivider = p.tickDivider;
  const Grid grid = RunGrid(s, edges, half);
  if (!usable(grid)) return false;
  period = grid.period;
  if (PlaceOnStraightGrid(s, edges, grid) && DecodeFromGrid(p, s, edges, trial, grid.period)) return true;
  for (double forget : {1.0, 0.98}) {
    const Grid followed = FollowClock(s, edges, grid.period, forget);
    if (usable(followed) && DecodeFromGrid(p, s, edges, trial, followed.period)) return true;
  }
  return false;
}

}  // namespace

bool RecoverRun(CCCPacket& p) {
  const int n = p.edgeCount;
  if (n < kTolerantMinCells || n > kMaxEdgeCells || !p.edges || p.tickDivider <= 0) return false;
  if (!tScratch) tScratch.reset(new (std::nothrow) Scratch);
  if (!tScratch) return false;
  Scratch& s = *tScratch;
  const EdgeCell* cells = p.edges.get();

  // A first measure of the cells over the whole run, from widths well inside each kind.
  for (int i = 0; i < n; ++i) s.sorted[i] = cells[i].ticks;
  std::nth_element(s.sorted, s.sorted + n * 3 / 10, s.sorted + n);
  const double lowGuess = std::max(1, s.sorted[n * 3 / 10]);
  std::nth_element(s.sorted, s.sorted + n * 9 / 10, s.sorted + n);
  const double highGuess = std::max(lowGuess * 1.5, static_cast<double>(s.sorted[n * 9 / 10]));
  for (int i = 0; i < n; ++i) {
    s.width[i] = cells[i].ticks;
    s.firstEdge[i] = i;
  }
  const Clusters all = TwoMeans(s.width, n, 0, 1, lowGuess, highGuess);
  if (!all.ok) return false;

  // The edges as they are first: a glitch pair whose edges fall on one grid point cancels out there, and
  // one tick of jitter makes cells as narrow as a glitch. Then with the glitch pairs merged.
  double period = 0;
  if (ReadCells(p, s, n, all, period)) return true;
  const int m = MergeGlitches(cells, n, period > 0 ? period : (all.half + all.full / 2) / 2, s);
  return m != n && m >= kTolerantMinCells && ReadCells(p, s, m, all, period);
}

}  // namespace qv

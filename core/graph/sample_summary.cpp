#include "core/graph/sample_summary.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace qv {

void SeriesRange::Reset() {
  lo.fill(INT32_MAX);
  hi.fill(INT32_MIN);
}

void SeriesRange::Add(const CVbusInfo& s) {
  // The table is a constant: each series' value folds to its plain field or product.
  for (int k = 0; k < kSeriesCount; ++k) {
    const int32_t v = SeriesValue(s, k);
    lo[k] = std::min(lo[k], v);
    hi[k] = std::max(hi[k], v);
  }
}

void SeriesRange::Merge(const SeriesRange& o) {
  for (int k = 0; k < kSeriesCount; ++k) {
    lo[k] = std::min(lo[k], o.lo[k]);
    hi[k] = std::max(hi[k], o.hi[k]);
  }
}

void CSampleSummary::Reset() {
  levels.clear();
  built = 0;
  lastSeen = {};
  peakHigh = peakLow = -1;
  peakHighValue = peakLowValue = 0;
}

// Grows a level by a quarter at a time: the summary stays well within an eighth of the samples' memory.
static void Push(std::vector<SeriesRange>& level, const SeriesRange& r) {
  if (level.size() == level.capacity()) level.reserve(level.size() + level.size() / 4 + 16);
  level.push_back(r);
}

static bool SameSample(const CVbusInfo& a, const CVbusInfo& b) {
  return a.time == b.time && a.frameOffset == b.frameOffset && a.vbusMv == b.vbusMv && a.vbusMa == b.vbusMa &&
         a.cc1Mv == b.cc1Mv && a.cc2Mv == b.cc2Mv;
}

void CSampleSummary::Sync(const std::vector<CVbusInfo>& samples) {
  const int64_t n = static_cast<int64_t>(samples.size());
  // A trim or a clear changes what sits at the newest summarised position: start again.
  if (n < built || (built > 0 && !SameSample(samples[static_cast<size_t>(built - 1)], lastSeen))) Reset();
  if (n > built) Append(samples, built);
}

void CSampleSummary::Append(const std::vector<CVbusInfo>& samples, int64_t from) {
  const int64_t n = static_cast<int64_t>(samples.size());
  for (int64_t i = from; i < n; ++i) {
    const CVbusInfo& v = samples[static_cast<size_t>(i)];
    const int32_t p = PowerMw(v.vbusMv, v.vbusMa);
    if (p > peakHighValue) peakHighValue = p, peakHigh = i;
    if (p < peakLowValue) peakLowValue = p, peakLow = i;
  }
  // Whole base blocks only; a partial block at the end is walked raw.
  const int64_t base = int64_t{1} << kBaseShift;
  if (levels.empty()) levels.emplace_back();
  for (int64_t b = static_cast<int64_t>(levels[0].size()); (b + 1) * base <= n; ++b) {
    SeriesRange r;
    r.Reset();
    for (int64_t i = b * base; i < (b + 1) * base; ++i) r.Add(samples[static_cast<size_t>(i)]);
    Push(levels[0], r);
    // Carry pairs upward.
    for (size_t k = 0; levels[k].size() % 2 == 0; ++k) {
      if (k + 1 == levels.size()) levels.emplace_back();
      SeriesRange m = levels[k][levels[k].size() - 2];
      m.Merge(levels[k].back());
      Push(levels[k + 1], m);
    }
  }
  built = n;
  if (n > 0) lastSeen = samples[static_cast<size_t>(n - 1)];
}

void CSampleSummary::RangeOf(const std::vector<CVbusInfo>& samples, int64_t a, int64_t b,
                             SeriesRange& out) const {
  out.Reset();
  while (a < b) {
    // The largest summarised block that starts at a and fits.
    int level = -1;
    for (int k = static_cast<int>(levels.size()) - 1; k >= 0; --k) {
      const int shift = k + kBaseShift;
      const int64_t len = int64_t{1} << shift;
      if ((a & (len - 1)) == 0 && a + len <= b &&
          (a >> shift) < static_cast<int64_t>(levels[static_cast<size_t>(k)].size())) {
        level = k;
        break;
      }
    }
    if (level < 0) {
      out.Add(samples[static_cast<size_t>(a)]);
      ++a;
    } else {
      out.Merge(levels[static_cast<size_t>(level)][static_cast<size_t>(a >> (level + kBaseShift))]);
      a += int64_t{1} << (level + kBaseShift);
    }
  }
}

size_t CSampleSummary::MemoryBytes() const {
  size_t bytes = 0;
  for (const auto& l : levels) bytes += l.capacity() * sizeof(SeriesRange);
  return bytes;
}

void WalkColumns(const std::vector<CVbusInfo>& samples, const CSampleSummary& summary, int64_t i0, int64_t i1,
                 uint64_t origin, int64_t visibleStart, float zoom, int plotWidth,
                 std::vector<GraphColumn>& out, int rawPerColumn) {
  out.clear();
  if (i0 < 0 || i1 < i0 || i1 >= static_cast<int64_t>(samples.size())) return;
  auto xOf = [&](int64_t i) {
    const int64_t d = static_cast<int64_t>(samples[static_cast<size_t>(i)].time - origin) - visibleStart;
    return ClampPixel(static_cast<float>(d) * zoom);
  };
  const int64_t count = i1 - i0 + 1;
  const bool raw = count < static_cast<int64_t>(rawPerColumn) * (plotWidth + 2);
  int64_t cur = i0, lastCount = 1;
  while (cur <= i1) {
    GraphColumn c;
    c.x = xOf(cur);
    c.firstIndex = cur;
    int64_t next;  // first index past the column
    if (raw) {
      c.range.Reset();
      next = cur;
      while (next <= i1 && xOf(next) == c.x) c.range.Add(samples[static_cast<size_t>(next++)]);
    } else {
      // x never decreases with time. Samples come at a steady rate, so the last column's count is a good
      // guess for this one: search outward from it (each probe of a large list is a cache miss), then bisect
      // between an index on the column (lo) and one past it (hi).
      const int64_t guess = std::min(cur + std::max<int64_t>(lastCount, 1), i1 + 1);
      int64_t lo = cur, hi = i1 + 1;
      if (guess <= i1 && xOf(guess) == c.x) {
        lo = guess;
        for (int64_t step = 1;; step *= 2) {
          const int64_t probe = guess + step;
          if (probe > i1) break;
          if (xOf(probe) != c.x) {
            hi = probe;
            break;
          }
          lo = probe;
        }
      } else {
        hi = guess;
        for (int64_t step = 1;; step *= 2) {
          const int64_t probe = guess - step;
          if (probe <= cur) break;
          if (xOf(probe) == c.x) {
            lo = probe;
            break;
          }
          hi = probe;
        }
      }
      while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (xOf(mid) == c.x)
          lo = mid;
        else
          hi = mid;
      }
      next = hi;
      summary.RangeOf(samples, cur, next, c.range);
    }
    c.lastIndex = next - 1;
    lastCount = next - cur;
    out.push_back(c);
    cur = next;
  }
}

}  // namespace qv

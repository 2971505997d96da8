#include "core/graph/sample_summary.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/util/huge_pages.h"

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

// Room for `entries` at least, never less than Push would make. The new room is faulted in at once: a page
// at a time, the faults of a large file's summary cost more than summarising it.
static void Reserve(std::vector<SeriesRange>& level, int64_t entries) {
  const size_t want = static_cast<size_t>(std::max<int64_t>(entries, 0));
  if (level.capacity() >= want) return;
  level.reserve(std::max(want, level.size() + level.size() / 4 + 16));
  PopulateForWrite(level.data() + level.size(), (level.capacity() - level.size()) * sizeof(SeriesRange));
}

// Min and max of every series over the samples of one base block. The readings are copied out into
// one array per line and quantity first, so that each series' minimum and maximum run over plain arrays (and
// vectorise); a power series keeps the products and divides its two extremes only.
static void BlockRange(const CVbusInfo* s, SeriesRange& r) {
  constexpr int count = 1 << CSampleSummary::kBaseShift;
  constexpr int kLines = 3;
  alignas(64) int32_t mv[kLines][count], ma[kLines][count], product[kLines][count];
  for (int i = 0; i < count; ++i) {
    mv[GraphSeriesInfo::kVbus][i] = s[i].vbusMv;
    mv[GraphSeriesInfo::kCc1][i] = s[i].cc1Mv;
    mv[GraphSeriesInfo::kCc2][i] = s[i].cc2Mv;
    ma[GraphSeriesInfo::kVbus][i] = s[i].vbusMa;
    ma[GraphSeriesInfo::kCc1][i] = s[i].cc1Ma;
    ma[GraphSeriesInfo::kCc2][i] = s[i].cc2Ma;
  }
  for (int l = 0; l < kLines; ++l)
    for (int i = 0; i < count; ++i) product[l][i] = ma[l][i] * mv[l][i];
  for (int k = 0; k < kSeriesCount; ++k) {
    const GraphSeriesInfo& info = kGraphSeries[static_cast<size_t>(k)];
    const int32_t* v = info.quantity == GraphSeriesInfo::kMillivolts  ? mv[info.line]
                       : info.quantity == GraphSeriesInfo::kMilliamps ? ma[info.line]
                                                                      : product[info.line];
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (int i = 0; i < count; ++i) {
      lo = std::min(lo, v[i]);
      hi = std::max(hi, v[i]);
    }
    if (info.quantity == GraphSeriesInfo::kMilliwatts) lo = MilliwattsOf(lo), hi = MilliwattsOf(hi);
    r.lo[static_cast<size_t>(k)] = lo;
    r.hi[static_cast<size_t>(k)] = hi;
  }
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
  // A whole file at once: each level's room in one step rather than a quarter at a time.
  for (size_t k = 0; k < levels.size(); ++k) Reserve(levels[k], n >> (k + kBaseShift));
  for (int64_t b = static_cast<int64_t>(levels[0].size()); (b + 1) * base <= n; ++b) {
    SeriesRange r;
    BlockRange(&samples[static_cast<size_t>(b * base)], r);
    Push(levels[0], r);
    // Carry pairs upward.
    for (size_t k = 0; levels[k].size() % 2 == 0; ++k) {
      if (k + 1 == levels.size()) {
        levels.emplace_back();
        Reserve(levels.back(), n >> (k + 1 + kBaseShift));
      }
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

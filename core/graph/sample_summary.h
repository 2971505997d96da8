#pragma once
// CSampleSummary: minimum and maximum of every drawn sample series over blocks of 2^k samples (k >= 6), so
// that a paint of any zoom visits about one entry per pixel column. It follows the store's sample list:
// Sync appends what is new and rebuilds after a trim or a clear.
//
// Threads: UI thread; Sync and the column walk run under the store's lock (they read the sample list).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/capture/capture_records.h"
#include "core/graph/graph_series.h"

namespace qv {

// A pixel offset as an int: values far outside any window (a sample hours off-screen at full zoom) are held
// at a billion pixels rather than overflowing.
inline int ClampPixel(float v) { return static_cast<int>(std::clamp(v, -1e9f, 1e9f)); }

struct SeriesRange {
  std::array<int32_t, kSeriesCount> lo, hi;
  void Reset();
  void Add(const CVbusInfo& s);
  void Merge(const SeriesRange& o);
};

// One pixel column of the thinned picture: the samples [firstIndex, lastIndex] share the column x.
struct GraphColumn {
  int x = 0;
  int64_t firstIndex = 0, lastIndex = 0;
  SeriesRange range;
};

class CSampleSummary {
 public:
  static constexpr int kBaseShift = 6;  // the finest level summarises 64 samples

  // Brings the summary up to date with `samples` (the store's list, read under its lock).
  void Sync(const std::vector<CVbusInfo>& samples);
  void Reset();

  // Min and max of every series over samples [a, b) of the list last synced.
  void RangeOf(const std::vector<CVbusInfo>& samples, int64_t a, int64_t b, SeriesRange& out) const;

  // Index of the first sample whose VBUS (mV, mA) equals the given pair, -1 when none has been seen. Used
  // for the power peaks, which the parser records as strict new extremes (so the first equal one is the
  // peak sample itself).
  int64_t FirstPeakIndex(bool highest) const { return highest ? peakHigh : peakLow; }

  size_t MemoryBytes() const;
  int64_t Synced() const { return built; }

 private:
  void Append(const std::vector<CVbusInfo>& samples, int64_t from);
  std::vector<std::vector<SeriesRange>> levels;  // levels[k] entry i: samples [i << (k+6), (i+1) << (k+6))
  int64_t built = 0;
  CVbusInfo lastSeen{};  // fingerprint of the newest summarised sample
  int64_t peakHigh = -1, peakLow = -1;
  int32_t peakHighValue = 0, peakLowValue = 0;
};

// Groups the samples [i0, i1] by pixel column x = int(float(time - visibleStart) × zoom) (times are display
// times: sample time - origin). Where fewer than rawPerColumn samples fall on a column on average, every
// sample is walked; otherwise column boundaries are searched and the summary gives each column's range.
void WalkColumns(const std::vector<CVbusInfo>& samples, const CSampleSummary& summary, int64_t i0, int64_t i1,
                 uint64_t origin, int64_t visibleStart, float zoom, int plotWidth,
                 std::vector<GraphColumn>& out, int rawPerColumn = 4);

}  // namespace qv

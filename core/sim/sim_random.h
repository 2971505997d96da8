#pragma once
// CSimRandom: the synthesizer's own seeded generator. The standard distributions differ between standard
// libraries, so every draw is computed here; a seed gives the same capture on every platform.
#include <cmath>
#include <cstdint>

namespace qv::sim {

class CSimRandom {
 public:
  explicit CSimRandom(uint64_t seed = 1) : state(seed) {}

  // splitmix64
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // [0, 1)
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  // Integer in [lo, hi], both included.
  int64_t Range(int64_t lo, int64_t hi) {
    if (hi <= lo) return lo;
    uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
    return lo + static_cast<int64_t>(Next() % span);
  }
  bool Chance(double p) { return Unit() < p; }
  double Exponential(double mean) { return -mean * std::log(1.0 - Unit()); }
  // An independent generator derived from this one (for a sub-stream whose draws must not shift the rest).
  CSimRandom Fork() { return CSimRandom(Next()); }

 private:
  uint64_t state;
};

}  // namespace qv::sim

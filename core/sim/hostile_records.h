#pragma once
// Record files that are well formed but hostile to a decoder, for tests and benchmarks: clocks of the two
// lines far apart, a flipped stamp bit on a busy line, dense short runs, runs of nothing but doubtful cells,
// nothing but samples.
#include <string>

namespace qv::sim {

enum class HostileShape { kFarApartBases, kFlippedStampBit, kDenseShortRuns, kAmbiguousRuns, kManySamples };

// Writes about `frames` 64-byte frames of that shape to `path` (the flipped stamp bit: a busy capture of
// about that size); false when it cannot.
bool WriteHostileRecord(const std::string& path, HostileShape shape, int frames);

}  // namespace qv::sim

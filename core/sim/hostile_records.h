#pragma once
// Record files that are well formed but hostile to a decoder, for tests and benchmarks: clocks of the two
// lines far apart, a flipped stamp bit on a busy line, dense short runs, runs of nothing but doubtful cells,
// nothing but samples.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::sim {

enum class HostileShape { kFarApartBases, kFlippedStampBit, kDenseShortRuns, kAmbiguousRuns, kManySamples };

// The frames of about `frames` 64-byte frames of that shape (the flipped stamp bit: a busy capture of
// about that size; needs `scratch`, a path it may write). Empty when the scratch capture cannot be written.
std::vector<std::array<uint8_t, 64>> HostileFrames(HostileShape shape, int frames,
                                                   const std::string& scratch);
// Writes them to `path`; false when it cannot.
bool WriteHostileRecord(const std::string& path, HostileShape shape, int frames);

}  // namespace qv::sim

#pragma once
// Probe frames built field by field, for hand-made and hostile record files: an edge frame from its header
// fields and counter bytes, a sample frame from its samples; and a writer of frames or bytes to a file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::sim {

using RawFrame = std::array<uint8_t, 64>;

// An edge frame of CC line `line` (0 or 1) with sub-index `sub` and sequence `seq`, its stamp `timeUs`, the
// tick word (divider - 1) and 56 counter bytes: `bytes` as far as they go, then their last byte repeated.
RawFrame EdgeFrame(int line, int seq, int sub, uint32_t timeUs, const std::vector<uint8_t>& bytes,
                   uint16_t tickWord = 19);

// One sample as a sample frame holds it (currents raw).
struct RawSample {
  uint32_t timeUs;
  uint16_t vbusMv;
  int16_t vbusRaw;
  uint16_t cc1Mv = 0;
  int16_t cc1Raw = 0;
  uint16_t cc2Mv = 0;
  int16_t cc2Raw = 0;
};
// A sample frame of up to three samples; its header counts `headerCount` of them (-1: as many as given).
RawFrame SampleFrame(const std::vector<RawSample>& samples, int headerCount = -1);

// Writes `size` bytes as the whole file `path`; false when it cannot.
bool WriteBytes(const std::string& path, const uint8_t* data, size_t size);
inline bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  return WriteBytes(path, bytes.data(), bytes.size());
}
// Writes the frames, then `tail`, as the whole file `path`; false when it cannot.
bool WriteFrames(const std::string& path, const std::vector<RawFrame>& frames,
                 const std::vector<uint8_t>& tail = {});

}  // namespace qv::sim

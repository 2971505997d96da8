#include "core/sim/hostile_records.h"

#include <cstdio>

#include "core/sim/sim_scenario.h"
#include "core/util/little_endian.h"

namespace qv::sim {

namespace {

using Frame = std::array<uint8_t, 64>;

// Edge traffic as the probe frames it: each line's counter advances by the given ticks, one edge per byte
// (divider 20: 2.4 ticks a microsecond; a run ends after 24 ticks without an edge).
class CHostileWriter {
 public:
  CHostileWriter() { Samples(1); }  // the capture origin

  // One edge frame of `line` from the next 56 advances of `pattern` (repeated); its stamp plus `timeOffset`.
  void EdgeFrame(int line, const std::vector<uint8_t>& pattern, uint32_t timeOffset = 0) {
    Line& l = lines[line];
    Frame f{};
    WriteU16(f.data(),
             static_cast<uint16_t>((edgeFrames & 7) | (((edgeFrames >> 3) & 0xFF) << 4) | (line << 14)));
    WriteU32(f.data() + 2, static_cast<uint32_t>(l.ticks * 20 / 48) + timeOffset);
    WriteU16(f.data() + 6, 19);  // divider 20
    for (int i = 0; i < 56; ++i) {
      const uint8_t adv = pattern[l.next++ % pattern.size()];
      l.counter = static_cast<uint8_t>(l.counter + adv);
      l.ticks += adv;
      f[8 + static_cast<size_t>(i)] = l.counter;
    }
    frames.push_back(f);
    ++edgeFrames;
  }
  void Samples(int count) {
    for (int i = 0; i < count; ++i) {
      Frame f{};
      WriteU16(f.data(), 0x2000 | 3);
      for (int k = 0; k < 3; ++k) {
        uint8_t* s = f.data() + 2 + 16 * k;
        WriteU32(s, static_cast<uint32_t>(sampleUs));
        WriteU16(s + 4, static_cast<uint16_t>(5000 + k));
        WriteU16(s + 6, 100);
        sampleUs += 10;
      }
      frames.push_back(f);
    }
  }

  std::vector<Frame> frames;

 private:
  struct Line {
    uint8_t counter = 0;
    uint64_t ticks = 0;
    size_t next = 0;
  };
  Line lines[2];
  int edgeFrames = 0;
  uint64_t sampleUs = 0;
};

// Runs of five edges (four cells) with a gap after each: about eleven messages a frame.
const std::vector<uint8_t> kDenseShortRuns{30, 8, 8, 8, 8};

std::vector<Frame> ReadFrames(const std::string& path) {
  std::vector<Frame> frames;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    for (Frame fr; std::fread(fr.data(), 1, fr.size(), f) == fr.size();) frames.push_back(fr);
    std::fclose(f);
  }
  return frames;
}

}  // namespace

std::vector<Frame> HostileFrames(HostileShape shape, int count, const std::string& scratch) {
  if (shape == HostileShape::kFlippedStampBit) {
    // A busy capture (a message every 2 ms on each line) with one CC1 stamp's bit 31 flipped: CC1's clock
    // moves 2^32 µs ahead there, so every later CC2 message goes before all of CC1's.
    RecordLimits limits;
    limits.maxBytes = static_cast<uint64_t>(count) * 64;
    RecordResult result;
    std::string error;
    if (!WriteScenarioRecord(scratch, "stress", 5, limits, result, error)) return {};
    std::vector<Frame> all = ReadFrames(scratch);
    int seen = 0;
    for (Frame& f : all) {
      const uint16_t word = ReadU16(f.data());
      if (word == 0xFFF0 || (word & 0x2000) || (word & 0x4000) || (word & 0x0F) == 0) continue;
      if (++seen == 50) WriteU32(f.data() + 2, ReadU32(f.data() + 2) ^ 0x80000000u);
    }
    return all;
  }
  CHostileWriter w;
  // A run of 5,000 cells of 6 ticks, each between a half and a full cell.
  std::vector<uint8_t> ambiguous(5001, 6);
  ambiguous[0] = 40;
  for (int i = 0; i < count; ++i) {
    const int line = (i >> 3) & 1;  // turns of eight frames: a line starts timing at sub-index 0
    switch (shape) {
      case HostileShape::kFarApartBases:  // CC2's clock 2^31 µs ahead: each CC1 message goes before all of
                                          // CC2's
        w.EdgeFrame(line, kDenseShortRuns, line == 1 ? 0x80000000u : 0);
        break;
      case HostileShape::kDenseShortRuns:
        w.EdgeFrame(0, kDenseShortRuns);
        break;
      case HostileShape::kAmbiguousRuns:
        w.EdgeFrame(line, ambiguous);
        break;
      case HostileShape::kManySamples:
        w.Samples(1);
        break;
      case HostileShape::kFlippedStampBit:
        break;
    }
  }
  return w.frames;
}

bool WriteHostileRecord(const std::string& path, HostileShape shape, int frames) {
  const std::vector<Frame> all = HostileFrames(shape, frames, path);
  if (all.empty()) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = true;
  for (const Frame& fr : all) ok = ok && std::fwrite(fr.data(), 1, fr.size(), f) == fr.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace qv::sim

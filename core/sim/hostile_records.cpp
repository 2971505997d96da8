#include "core/sim/hostile_records.h"

#include <cstdio>

#include "core/capture/frame_format.h"
#include "core/sim/raw_frames.h"
#include "core/sim/sim_scenario.h"
#include "core/util/little_endian.h"

namespace qv::sim {

namespace {

// Edge traffic as the probe frames it: each line's counter advances by the given ticks, one edge per byte
// (divider 20: 2.4 ticks a microsecond; a run ends after 24 ticks without an edge).
class CHostileWriter {
 public:
  CHostileWriter() { Samples(1); }  // the capture origin

  // One edge frame of `line` from the next 56 advances of `pattern` (repeated); its stamp plus `timeOffset`.
  void EdgeFrame(int line, const std::vector<uint8_t>& pattern, uint32_t timeOffset = 0) {
    Line& l = lines[line];
    const auto stamp = static_cast<uint32_t>(l.ticks * 20 / 48) + timeOffset;
    std::vector<uint8_t> counters(56);
    for (uint8_t& c : counters) {
      const uint8_t adv = pattern[l.next++ % pattern.size()];
      l.counter = static_cast<uint8_t>(l.counter + adv);
      l.ticks += adv;
      c = l.counter;
    }
    frames.push_back(sim::EdgeFrame(line, edgeFrames >> 3, edgeFrames & 7, stamp, counters));
    ++edgeFrames;
  }
  void Samples(int count) {
    for (int i = 0; i < count; ++i) {
      std::vector<RawSample> three;
      for (int k = 0; k < 3; ++k) {
        three.push_back({static_cast<uint32_t>(sampleUs), static_cast<uint16_t>(5000 + k), 100});
        sampleUs += 10;
      }
      frames.push_back(SampleFrame(three));
    }
  }

  std::vector<RawFrame> frames;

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

// A busy capture (a message every 2 ms on each line) with one CC1 stamp's bit 31 flipped: CC1's clock moves
// 2^32 µs ahead there, so every later CC2 message goes before all of CC1's.
bool WriteFlippedStampBit(const std::string& path, int frames) {
  RecordLimits limits;
  limits.maxBytes = static_cast<uint64_t>(frames) * 64;
  RecordResult result;
  std::string error;
  if (!WriteScenarioRecord(path, "stress", 5, limits, result, error)) return false;
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  if (f == nullptr) return false;
  bool ok = true;
  int seen = 0;
  RawFrame fr;
  for (long at = 0; std::fread(fr.data(), 1, fr.size(), f) == fr.size(); at += kFrameSize) {
    const uint16_t word = ReadU16(fr.data());
    if (KindOf(fr.data()) != FrameKind::kEdge || (word & 0x4000) || (word & 0x0F) == 0 || ++seen < 50)
      continue;
    WriteU32(fr.data() + 2, ReadU32(fr.data() + 2) ^ 0x80000000u);
    ok = std::fseek(f, at + 2, SEEK_SET) == 0 && std::fwrite(fr.data() + 2, 1, 4, f) == 4;
    break;
  }
  return std::fclose(f) == 0 && ok;
}

}  // namespace

bool WriteHostileRecord(const std::string& path, HostileShape shape, int frames) {
  if (shape == HostileShape::kFlippedStampBit) return WriteFlippedStampBit(path, frames);
  CHostileWriter w;
  // A run of 5,000 cells of 6 ticks, each between a half and a full cell.
  std::vector<uint8_t> ambiguous(5001, 6);
  ambiguous[0] = 40;
  for (int i = 0; i < frames; ++i) {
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
  return WriteFrames(path, w.frames);
}

}  // namespace qv::sim

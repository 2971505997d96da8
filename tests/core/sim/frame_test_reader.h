#pragma once
// A small independent reader of the frame stream for the synthesizer's tests: it walks edge frames with the
// counter-byte arithmetic a reader applies (first byte sets the counter, a changed byte is an edge, a
// repeated byte a wrap) and collects edge ticks per line, frame headers and samples.
#include <cstdint>
#include <cstring>
#include <vector>

namespace simtest {

struct FrameInfo {
  bool sample = false;
  int line = 0, subIndex = 0, sequence = 0, sampleCount = 0;
  uint32_t timestamp = 0;
  uint16_t tickWord = 0;
  const uint8_t* bytes = nullptr;
};

struct Sample {
  uint32_t time = 0;
  uint16_t vbusMv = 0, cc1Mv = 0, cc2Mv = 0;
  int16_t vbusRaw = 0, cc1Raw = 0, cc2Raw = 0;
};

inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t U32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline std::vector<FrameInfo> Frames(const std::vector<uint8_t>& data) {
  std::vector<FrameInfo> out;
  for (size_t off = 0; off + 64 <= data.size(); off += 64) {
    const uint8_t* f = &data[off];
    FrameInfo fi;
    fi.bytes = f;
    uint16_t h = U16(f);
    fi.sample = (h & 0x2000) != 0;
    if (fi.sample) {
      fi.sampleCount = h & 15;
    } else {
      fi.subIndex = h & 15;
      fi.sequence = (h >> 4) & 0xFF;
      fi.line = (h >> 14) & 1;
      fi.timestamp = U32(f + 2);
      fi.tickWord = U16(f + 6);
    }
    out.push_back(fi);
  }
  return out;
}

inline std::vector<Sample> Samples(const std::vector<uint8_t>& data) {
  std::vector<Sample> out;
  for (const FrameInfo& fi : Frames(data)) {
    if (!fi.sample) continue;
    for (int k = 0; k < fi.sampleCount && k < 3; ++k) {
      const uint8_t* p = fi.bytes + 2 + 16 * k;
      Sample s;
      s.time = U32(p);
      s.vbusMv = U16(p + 4);
      s.vbusRaw = static_cast<int16_t>(U16(p + 6));
      s.cc1Mv = U16(p + 8);
      s.cc1Raw = static_cast<int16_t>(U16(p + 10));
      s.cc2Mv = U16(p + 12);
      s.cc2Raw = static_cast<int16_t>(U16(p + 14));
      out.push_back(s);
    }
  }
  return out;
}

// Edge ticks per line (absolute: timestamp * 48 / divider at the line's first sub-index-0 frame, then
// counted).
struct LineEdges {
  std::vector<int64_t> ticks;
};
inline void ReadEdges(const std::vector<uint8_t>& data, int divider, LineEdges out[2]) {
  struct State {
    bool started = false;
    int64_t tick = 0;
    int last = -1, distinct = -1, repeats = 0;
  } st[2];
  for (const FrameInfo& fi : Frames(data)) {
    if (fi.sample) continue;
    State& s = st[fi.line];
    if (!s.started) {
      if (fi.subIndex != 0) continue;
      s.started = true;
      s.tick = static_cast<int64_t>(fi.timestamp) * 48 / divider;
    }
    for (int i = 0; i < 56; ++i) {
      int b = fi.bytes[8 + i];
      if (s.last < 0) {
        s.last = s.distinct = b;
        continue;
      }
      int d;
      bool edge = b != s.last;
      if (edge) {
        s.repeats = 0;
        d = b;
      } else {
        ++s.repeats;
        d = 0;
      }
      int f = s.distinct;
      s.tick += d > f ? d - f : d == f ? (s.repeats < 2 ? 0 : 256) : d - f + 256;
      s.last = b;
      s.distinct = d;
      if (edge) out[fi.line].ticks.push_back(s.tick);
    }
  }
}

}  // namespace simtest

#pragma once
// Hand-made probe frames for parser and document tests.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/capture/frame_format.h"

namespace qvtest {

using Frame = std::array<uint8_t, 64>;

inline Frame EdgeFrame(int line, int seq, int sub, uint32_t timeUs, const std::vector<uint8_t>& bytes,
                       uint16_t tickWord = 19) {
  Frame f{};
  qv::WriteU16(f.data(), static_cast<uint16_t>((sub & 0xF) | ((seq & 0xFF) << 4) | (line << 14)));
  qv::WriteU32(f.data() + 2, timeUs);
  qv::WriteU16(f.data() + 6, tickWord);
  for (size_t i = 0; i < 56; ++i) f[8 + i] = i < bytes.size() ? bytes[i] : (bytes.empty() ? 0 : bytes.back());
  return f;
}

struct Sample {
  uint32_t timeUs;
  uint16_t vbusMv;
  int16_t vbusRaw;
  uint16_t cc1Mv = 0;
  int16_t cc1Raw = 0;
  uint16_t cc2Mv = 0;
  int16_t cc2Raw = 0;
};

inline Frame SampleFrame(const std::vector<Sample>& samples, int headerCount = -1) {
  Frame f{};
  int n = headerCount >= 0 ? headerCount : static_cast<int>(samples.size());
  qv::WriteU16(f.data(), static_cast<uint16_t>(0x2000 | (n & 0xF)));
  for (size_t k = 0; k < samples.size() && k < 3; ++k) {
    uint8_t* s = f.data() + 2 + 16 * k;
    qv::WriteU32(s, samples[k].timeUs);
    qv::WriteU16(s + 4, samples[k].vbusMv);
    qv::WriteU16(s + 6, static_cast<uint16_t>(samples[k].vbusRaw));
    qv::WriteU16(s + 8, samples[k].cc1Mv);
    qv::WriteU16(s + 10, static_cast<uint16_t>(samples[k].cc1Raw));
    qv::WriteU16(s + 12, samples[k].cc2Mv);
    qv::WriteU16(s + 14, static_cast<uint16_t>(samples[k].cc2Raw));
  }
  return f;
}

// A tag block from (tag, value bytes) entries, ended by 0xFF.
inline Frame TagBlock(const std::vector<std::pair<uint8_t, std::vector<uint8_t>>>& entries,
                      bool endMark = true) {
  Frame f{};
  qv::WriteU16(f.data(), qv::kTagBlockWord);
  size_t pos = 2;
  for (const auto& [tag, value] : entries) {
    f[pos] = tag;
    f[pos + 1] = static_cast<uint8_t>(value.size());
    for (size_t i = 0; i < value.size(); ++i) f[pos + 2 + i] = value[i];
    pos += 2 + value.size();
  }
  if (endMark && pos < 64) f[pos] = 0xFF;
  return f;
}

inline std::vector<uint8_t> U64(uint64_t v) {
  std::vector<uint8_t> b(8);
  qv::WriteU64(b.data(), v);
  return b;
}

inline void WriteFile(const std::string& path, const std::vector<Frame>& frames, size_t extraBytes = 0) {
  FILE* f = std::fopen(path.c_str(), "wb");
  for (const auto& fr : frames) std::fwrite(fr.data(), 1, fr.size(), f);
  std::vector<uint8_t> junk(extraBytes, 0x5A);
  if (extraBytes) std::fwrite(junk.data(), 1, junk.size(), f);
  std::fclose(f);
}

}  // namespace qvtest

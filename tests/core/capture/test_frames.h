/*
 * Builds hand-made frames for parser and document tests. TagBlock writes the tag-block word first,
 * then each entry as a tag byte, a length byte and the value bytes, and ends with an optional 0xFF
 * mark. U64 returns the eight bytes that WriteU64 lays out. WriteFile writes the frames to a path,
 * followed by extraBytes filler bytes of 0x5A.
 */
#pragma once
// Hand-made probe frames for parser and document tests.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/capture/frame_format.h"
#include "core/sim/raw_frames.h"

namespace qvtest {

using Frame = qv::sim::RawFrame;
using Sample = qv::sim::RawSample;
using qv::sim::EdgeFrame;
using qv::sim::SampleFrame;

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
  // The end mark is left out once the entries reach byte 64, so a block filled to that point
  // simply ends with its last entry.
  if (endMark && pos < 64) f[pos] = 0xFF;
  return f;
}

inline std::vector<uint8_t> U64(uint64_t v) {
  std::vector<uint8_t> b(8);
  qv::WriteU64(b.data(), v);
  return b;
}

inline void WriteFile(const std::string& path, const std::vector<Frame>& frames, size_t extraBytes = 0) {
  qv::sim::WriteFrames(path, frames, std::vector<uint8_t>(extraBytes, 0x5A));
}

}  // namespace qvtest

/*
 * Builds 64-byte probe frames field by field, with multi-byte fields written little-endian by the
 * helpers, and writes frames or raw bytes as a whole file. An edge frame packs line, sequence and
 * sub-index into one header word, while a sample frame holds up to three 16-byte samples after its
 * header word.
 */
#include "core/sim/raw_frames.h"

#include <cstdio>

#include "core/util/little_endian.h"

namespace qv::sim {

RawFrame EdgeFrame(int line, int seq, int sub, uint32_t timeUs, const std::vector<uint8_t>& bytes,
                   uint16_t tickWord) {
  RawFrame f{};
  WriteU16(f.data(), static_cast<uint16_t>((sub & 0xF) | ((seq & 0xFF) << 4) | (line << 14)));
  WriteU32(f.data() + 2, timeUs);
  WriteU16(f.data() + 6, tickWord);
  // Fills offsets 8 to 63; short input is padded with its last byte, and empty input gives zeros.
  for (size_t i = 0; i < 56; ++i) f[8 + i] = i < bytes.size() ? bytes[i] : (bytes.empty() ? 0 : bytes.back());
  return f;
}

RawFrame SampleFrame(const std::vector<RawSample>& samples, int headerCount) {
  RawFrame f{};
  const int n = headerCount >= 0 ? headerCount : static_cast<int>(samples.size());
  // Only the count's low four bits reach the header, so a headerCount of 17 reads as 1.
  WriteU16(f.data(), static_cast<uint16_t>(0x2000 | (n & 0xF)));
  // Samples start at offset 2, so the third ends at byte 50 and the rest of the frame stays zero.
  for (size_t k = 0; k < samples.size() && k < 3; ++k) {
    uint8_t* s = f.data() + 2 + 16 * k;
    WriteU32(s, samples[k].timeUs);
    WriteU16(s + 4, samples[k].vbusMv);
    WriteU16(s + 6, static_cast<uint16_t>(samples[k].vbusRaw));
    WriteU16(s + 8, samples[k].cc1Mv);
    WriteU16(s + 10, static_cast<uint16_t>(samples[k].cc1Raw));
    WriteU16(s + 12, samples[k].cc2Mv);
    WriteU16(s + 14, static_cast<uint16_t>(samples[k].cc2Raw));
  }
  return f;
}

namespace {
bool Put(std::FILE* f, const uint8_t* data, size_t size) {
  // A zero size writes nothing and counts as success.
  return size == 0 || std::fwrite(data, 1, size, f) == size;
}
}  // namespace

bool WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = Put(f, data, size);
  // The file is closed even after a failed write, and a failing close also makes the result false.
  return std::fclose(f) == 0 && ok;
}

bool WriteFrames(const std::string& path, const std::vector<RawFrame>& frames,
                 const std::vector<uint8_t>& tail) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = true;
  // After the first failed write, short-circuiting skips every later write.
  for (const RawFrame& fr : frames) ok = ok && Put(f, fr.data(), fr.size());
  ok = ok && Put(f, tail.data(), tail.size());
  return std::fclose(f) == 0 && ok;
}

}  // namespace qv::sim

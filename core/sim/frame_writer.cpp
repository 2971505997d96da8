#include "core/sim/frame_writer.h"

#include <cstring>
#include <limits>

namespace qv::sim {

namespace {
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
constexpr int64_t kSampleFrameMaxAgeUs = 50000;

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}
}  // namespace

int16_t RawCurrent(int milliamps) {
  // The reader truncates raw * 1500 / 1598 toward zero; round the magnitude up so that it lands on milliamps.
  int64_t mag = milliamps < 0 ? -static_cast<int64_t>(milliamps) : milliamps;
  int64_t raw = (mag * 1598 + 1499) / 1500;
  if (raw > 32767) raw = 32767;
  return static_cast<int16_t>(milliamps < 0 ? -raw : raw);
}

int64_t StartTickAt(uint32_t deviceUs, int tickDivider) {
  int64_t div = tickDivider < 1 ? 1 : tickDivider;
  int64_t k = (static_cast<int64_t>(deviceUs) * 48 + div - 1) / div;
  // A whole microsecond, so that a reader rebasing on the frame time stamp lands on the same tick; and a low
  // byte other than 0, whose first wrap a reader would count as no time at all.
  while ((k * div) % 48 != 0 || (k & 255) == 0) ++k;
  return k;
}

CFrameWriter::CFrameWriter(int tickDivider, int64_t start)
    : divider(tickDivider < 1 ? 1 : (tickDivider > 256 ? 256 : tickDivider)), startTick(start) {
  for (int l = 0; l < 2; ++l) {
    Line& line = lines[l];
    line.writtenTick = startTick;
    line.lastEdgeTick = startTick;
    line.nextWrap = (startTick / 256 + 1) * 256;
    // The first byte of each line is the counter value at the frame's time stamp.
    PutByte(l, startTick, static_cast<uint8_t>(startTick & 255));
  }
}

int64_t CFrameWriter::TickToUs(int64_t tick) const {
  int64_t d = (tick - startTick) * divider;
  return d >= 0 ? d / 48 : -((-d + 47) / 48);
}

int64_t CFrameWriter::UsToTick(int64_t us) const {
  int64_t n = us * 48;
  return startTick + (n >= 0 ? (n + divider - 1) / divider : -((-n) / divider));
}

bool CFrameWriter::AddEdge(int line, int64_t tick) {
  if (line < 0 || line > 1) return false;
  Line& l = lines[line];
  int64_t last = l.edges.empty() ? l.writtenTick : l.edges.back();
  if (tick <= last || tick <= l.writtenTick) return false;
  l.edges.push_back(tick);
  l.lastEdgeTick = tick;
  return true;
}

void CFrameWriter::PutByte(int line, int64_t tick, uint8_t value) {
  Line& l = lines[line];
  if (l.fill == 0) l.firstTick = tick;
  l.frame[8 + l.fill] = value;
  l.lastByte = value;
  if (++l.fill < kEdgeBytesPerFrame) return;
  PendingFrame f;
  f.key = (tick - startTick) * divider;
  f.bytes = l.frame;
  // Header word is set at emission, when the shared counter is known.
  Put32(&f.bytes[2], static_cast<uint32_t>(static_cast<uint64_t>(l.firstTick) * divider / 48));
  Put16(&f.bytes[6], static_cast<uint32_t>(divider - 1) & 0xFF);
  l.done.push_back(f);
  l.fill = 0;
}

void CFrameWriter::WriteLine(int line, int64_t untilTick) {
  Line& l = lines[line];
  while (true) {
    int64_t e = l.edges.empty() ? kNever : l.edges.front();
    int64_t w = l.nextWrap;
    if ((e < w ? e : w) > untilTick) break;
    if (w <= e) {
      // A wrap is written before an edge on the same tick: the reader then counts that edge 0 ticks later.
      PutByte(line, w, static_cast<uint8_t>(l.lastByte));
      l.nextWrap += 256;
    } else {
      PutByte(line, e, static_cast<uint8_t>(e & 255));
      l.edges.pop_front();
    }
  }
  if (untilTick > l.writtenTick) l.writtenTick = untilTick;
}

void CFrameWriter::CloseSampleFrame(int64_t key) {
  if (sampleFill == 0) return;
  PendingFrame f;
  f.key = key;
  f.bytes = sampleFrame;
  Put16(&f.bytes[0], 0x2000u | static_cast<uint32_t>(sampleFill));
  sampleDone.push_back(f);
  sampleFrame.fill(0);
  sampleFill = 0;
}

void CFrameWriter::AddSample(int64_t timeUs, const SampleValues& v) {
  if (sampleFill > 0 && timeUs >= sampleFirstUs + kSampleFrameMaxAgeUs)
    CloseSampleFrame((sampleFirstUs + kSampleFrameMaxAgeUs) * 48);
  if (sampleFill == 0) sampleFirstUs = timeUs;
  uint8_t* p = &sampleFrame[2 + 16 * sampleFill];
  uint32_t originUs = static_cast<uint32_t>(static_cast<uint64_t>(startTick) * divider / 48);
  Put32(p, originUs + static_cast<uint32_t>(timeUs));
  Put16(p + 4, v.vbusMv);
  Put16(p + 6, static_cast<uint16_t>(v.vbusRaw));
  Put16(p + 8, v.cc1Mv);
  Put16(p + 10, static_cast<uint16_t>(v.cc1Raw));
  Put16(p + 12, v.cc2Mv);
  Put16(p + 14, static_cast<uint16_t>(v.cc2Raw));
  ++sampleFill;
  if (sampleFill == kSamplesPerFrame || !firstSampleSent) {
    // The first sample travels alone: it is the capture origin.
    firstSampleSent = true;
    CloseSampleFrame(timeUs * 48);
  }
}

void CFrameWriter::Emit(int64_t limitKey, std::vector<uint8_t>& out) {
  while (true) {
    int pick = -1;  // 0, 1 = line; 2 = samples
    int64_t best = kNever;
    for (int l = 0; l < 2; ++l) {
      const Line& line = lines[l];
      // A line's timing starts at its first frame with sub-index 0; until then its frames wait for one.
      if (line.done.empty() || (!line.started && subIndex != 0)) continue;
      if (line.done.front().key < best) best = line.done.front().key, pick = l;
    }
    // Samples may be added ahead of time; edge frames exist only once written, so are never ahead.
    if (!sampleDone.empty() && sampleDone.front().key < best && sampleDone.front().key <= limitKey) pick = 2;
    if (pick < 0) break;
    if (pick == 2) {
      out.insert(out.end(), sampleDone.front().bytes.begin(), sampleDone.front().bytes.end());
      sampleDone.pop_front();
      ++sampleFrames;
      continue;
    }
    Line& line = lines[pick];
    PendingFrame& f = line.done.front();
    Put16(&f.bytes[0], static_cast<uint32_t>(subIndex) | static_cast<uint32_t>(sequence) << 4 |
                           static_cast<uint32_t>(pick) << 14);
    out.insert(out.end(), f.bytes.begin(), f.bytes.end());
    line.done.pop_front();
    line.started = true;
    ++edgeFrames;
    if (++subIndex == 8) {
      subIndex = 0;
      sequence = (sequence + 1) & 0xFF;
    }
  }
}

void CFrameWriter::Advance(int64_t timeUs, std::vector<uint8_t>& out) {
  int64_t untilTick = startTick + timeUs * 48 / divider;
  WriteLine(0, untilTick);
  WriteLine(1, untilTick);
  if (sampleFill > 0 && sampleFirstUs + kSampleFrameMaxAgeUs <= timeUs)
    CloseSampleFrame((sampleFirstUs + kSampleFrameMaxAgeUs) * 48);
  Emit(timeUs * 48, out);
}

void CFrameWriter::FlushSamples(std::vector<uint8_t>& out) {
  CloseSampleFrame(kNever - 1);
  Emit(kNever, out);
}

std::array<uint8_t, kFrameSize> EmptyHeaderBlock() {
  std::array<uint8_t, kFrameSize> b{};
  b[0] = 0xF0;
  b[1] = 0xFF;
  return b;
}

std::array<uint8_t, kFrameSize> FinishedHeaderBlock(uint16_t firmwareVersion,
                                                    const std::array<uint8_t, 12>& serial,
                                                    uint64_t captureBytes) {
  std::array<uint8_t, kFrameSize> b = EmptyHeaderBlock();
  b[2] = 1, b[3] = 2;
  Put16(&b[4], 0x0107);
  b[6] = 2, b[7] = 2;
  Put16(&b[8], firmwareVersion);
  b[10] = 3, b[11] = 12;
  std::memcpy(&b[12], serial.data(), serial.size());
  b[24] = 4, b[25] = 8;
  for (int k = 0; k < 8; ++k) b[26 + k] = static_cast<uint8_t>(captureBytes >> (8 * k));
  b[34] = 0xFF;
  return b;
}

std::array<uint8_t, kFrameSize> ImportedHeaderBlock(uint64_t captureBytes, const std::string& source) {
  std::array<uint8_t, kFrameSize> b = EmptyHeaderBlock();
  b[2] = 1, b[3] = 2;
  Put16(&b[4], 0x0107);
  b[6] = 4, b[7] = 8;
  for (int k = 0; k < 8; ++k) b[8 + k] = static_cast<uint8_t>(captureBytes >> (8 * k));
  // The text runs from byte 18 and leaves room for the end mark.
  const size_t n = source.size() < kFrameSize - 19 ? source.size() : kFrameSize - 19;
  b[16] = kHeaderTagSource;
  b[17] = static_cast<uint8_t>(n);
  std::memcpy(&b[18], source.data(), n);
  b[18 + n] = 0xFF;
  return b;
}

uint16_t PackFirmwareVersion(const char* text) {
  auto digit = [&](size_t i) -> int {
    size_t n = std::strlen(text);
    return i < n && text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : 0;
  };
  return static_cast<uint16_t>(digit(0) << 8 | digit(2) << 4 | digit(3));
}

std::array<uint8_t, 12> PackSerialNumber(const char* text) {
  std::array<uint8_t, 12> out{};
  size_t n = std::strlen(text);
  for (size_t pair = 0; pair < 12; ++pair) {
    int hi = 2 * pair < n ? HexDigit(text[2 * pair]) : 0;
    int lo = 2 * pair + 1 < n ? HexDigit(text[2 * pair + 1]) : 0;
    out[11 - pair] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return out;
}

}  // namespace qv::sim

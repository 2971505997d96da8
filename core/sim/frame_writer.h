#pragma once
// CFrameWriter: what the probe's firmware does with edges and samples. Per CC line it turns edge ticks into
// counter bytes (an edge is the low byte of its tick; every counter wrap repeats the previous byte, on idle
// lines and during activity alike), packs 56 of them into an edge frame, packs samples three to a sample
// frame, and emits the frames of both lines and the samples in the order they complete, with one shared
// sub-index/sequence counter for the edge frames of both lines.
//
// Time: tick K is the absolute count of the 48 MHz / divider counter; the device microsecond clock reads
// K * divider / 48. The writer starts both lines at tick `startTick`, which must be a whole microsecond
// (startTick * divider divisible by 48) and must not have a low byte of 0; StartTickAt() picks one.
// Sample times are microseconds relative to that start (the first sample at 0 is the capture origin).
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace qv::sim {

constexpr int kFrameSize = 64;
constexpr int kEdgeBytesPerFrame = 56;
constexpr int kSamplesPerFrame = 3;

// One sample as the probe sends it (currents raw: mA * 1598 / 1500).
struct SampleValues {
  uint16_t vbusMv = 0;
  int16_t vbusRaw = 0;
  uint16_t cc1Mv = 0;
  int16_t cc1Raw = 0;
  uint16_t cc2Mv = 0;
  int16_t cc2Raw = 0;
};
// The raw current value that reads back as exactly `milliamps` (the smallest such magnitude).
int16_t RawCurrent(int milliamps);

// The first tick at or after deviceUs * 48 / divider that is a whole microsecond and whose low byte is not 0.
int64_t StartTickAt(uint32_t deviceUs, int tickDivider);

class CFrameWriter {
 public:
  CFrameWriter(int tickDivider, int64_t startTick);

  int TickDivider() const { return divider; }
  int64_t StartTick() const { return startTick; }
  // Microseconds since the start of tick `tick`, as the device clock counts them (truncated).
  int64_t TickToUs(int64_t tick) const;
  // The first tick at or after `us` microseconds since the start.
  int64_t UsToTick(int64_t us) const;

  // Adds an edge of CC line `line` (0 = CC1, 1 = CC2). Ticks must increase strictly per line and lie after
  // LineWrittenTick(line); a violating edge is dropped and false returned.
  bool AddEdge(int line, int64_t tick);
  // The last tick whose bytes are written for `line`, and the last edge given to it (startTick when none).
  int64_t LineWrittenTick(int line) const { return lines[line].writtenTick; }
  int64_t LineLastEdgeTick(int line) const { return lines[line].lastEdgeTick; }
  // Adds a sample taken at `timeUs` (non-decreasing). The first sample goes alone into its frame, so that a
  // reader knows the capture origin at once; later ones three to a frame, and a frame is closed 50 ms after
  // its first sample even when not full.
  void AddSample(int64_t timeUs, const SampleValues& v);

  // Writes every counter byte up to `timeUs` and appends to `out` every frame complete by then.
  void Advance(int64_t timeUs, std::vector<uint8_t>& out);
  // Appends the sample frame in progress, if any (at the end of a recording).
  void FlushSamples(std::vector<uint8_t>& out);

  uint64_t EdgeFramesWritten() const { return edgeFrames; }
  uint64_t SampleFramesWritten() const { return sampleFrames; }

 private:
  struct PendingFrame {
    int64_t key = 0;  // completion time in 1/48 us since the start
    std::array<uint8_t, kFrameSize> bytes{};
  };
  struct Line {
    std::deque<int64_t> edges;  // not yet written
    int64_t writtenTick = 0;
    int64_t lastEdgeTick = 0;
    int64_t nextWrap = 0;
    int lastByte = -1;
    int fill = 0;
    int64_t firstTick = 0;
    std::array<uint8_t, kFrameSize> frame{};
    std::deque<PendingFrame> done;
    bool started = false;  // its first frame went out (with sub-index 0)
  };
  void WriteLine(int line, int64_t untilTick);
  void PutByte(int line, int64_t tick, uint8_t value);
  void CloseSampleFrame(int64_t key);
  void Emit(int64_t limitKey, std::vector<uint8_t>& out);

  int divider;
  int64_t startTick;
  Line lines[2];
  int subIndex = 0;
  int sequence = 0;
  // Sample frames.
  std::deque<PendingFrame> sampleDone;
  std::array<uint8_t, kFrameSize> sampleFrame{};
  int sampleFill = 0;
  int64_t sampleFirstUs = 0;
  bool firstSampleSent = false;
  uint64_t edgeFrames = 0;
  uint64_t sampleFrames = 0;
};

// Record-file header blocks: the empty one written when a file is created, and the finished one written over
// it when recording ends (fixed 0x0107, firmware version, serial bytes, capture byte count).
std::array<uint8_t, kFrameSize> EmptyHeaderBlock();
std::array<uint8_t, kFrameSize> FinishedHeaderBlock(uint16_t firmwareVersion,
                                                    const std::array<uint8_t, 12>& serial,
                                                    uint64_t captureBytes);
// The header block of a record file made from another program's capture: fixed 0x0107, the capture byte
// count and a source tag (kHeaderTagSource) whose text says where the frames came from (cut to what fits).
constexpr uint8_t kHeaderTagSource = 32;
std::array<uint8_t, kFrameSize> ImportedHeaderBlock(uint64_t captureBytes, const std::string& source);
// "X.YZ" -> 0xXYZ as the header stores it ("1.01" -> 0x0101).
uint16_t PackFirmwareVersion(const char* text);
// Up to 24 hex digits, two per byte, the first pair stored in the last byte; bad or missing digits give 0.
std::array<uint8_t, 12> PackSerialNumber(const char* text);

}  // namespace qv::sim

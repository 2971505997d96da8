#pragma once
// CCaptureStore: everything one capture consists of once read from its record file — packets and samples
// in time order, markers, the time origin, the frame parser's and the decoder's running state, statistics
// and the list limits.
//
// Threads: owned and used by the UI thread (decode passes, views, marker commands). A worker (export, a
// background open) may read it while holding Lock(); the capture thread never touches it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/capture/capture_records.h"
#include "core/util/status_sink.h"

namespace qv {

constexpr uint64_t kNone64 = ~uint64_t{0};

struct StoreLimits {
  int32_t maxSamples = 9999999;
  int32_t maxPackets = 99999;
  bool autoRemovePackets = false;  // RecordPDPacketAutoRemove
  bool autoRemoveSamples = false;  // RecordVbusInfoAutoRemove
};

// Frame parser state for one CC line.
struct LineState {
  uint32_t lastRawTime = 0;
  uint64_t timeExtension = 0;
  uint64_t currentTime = kNone64;
  uint64_t tickCount = kNone64;
  int32_t lastByte = -1;
  int32_t lastDistinct = -1;
  int32_t repeatCount = 0;
  int64_t gap = 0;  // ticks since the last edge (capped, see the parser)
  std::unique_ptr<CCCPacket> open;
};

struct ParserState {
  int32_t tickDivider = 20;
  int32_t lastSequence = -1;
  int32_t lastSubIndex = -1;
  uint64_t captureOrigin = kNone64;
  uint32_t lastSampleRaw = 0;
  uint64_t sampleExtension = 0;
  bool haveSampleClock = false;
  LineState line[2];
};

// Cross-message state of the decoder.
struct DecoderState {
  uint32_t sourcePort = 1;
  uint32_t sinkPort = 2;
  uint32_t dfpPort = 0;
  uint32_t ufpPort = 0;
  bool swapInProgress = false;
  bool swapAccepted = false;
  int32_t swapInitiator = 0;
  bool psRdyInitiator = false;
  bool psRdyOther = false;
  const CCCPacket* lastSourceCaps = nullptr;
  std::shared_ptr<std::vector<uint8_t>> reassembly;
  int32_t expectedChunk = -1;
  uint32_t reassemblyTotal = 0;
  uint32_t reassemblyReceived = 0;
  int32_t chunksTaken = 0;
};

struct SampleExtremes {
  int32_t lowestVoltage = 0, highestVoltage = 0;
  int32_t lowestCurrent = 0, highestCurrent = 0;
  int32_t lowestPower = 0, highestPower = 0;
  int32_t highestVbusPower = 0, highestVbusPowerMv = 0, highestVbusPowerMa = 0;
  int32_t lowestVbusPower = 0, lowestVbusPowerMv = 0, lowestVbusPowerMa = 0;
};

}  // namespace qv

class CCaptureStore {
 public:
  explicit CCaptureStore(const qv::StoreLimits& limits = {});
  ~CCaptureStore();
  CCaptureStore(const CCaptureStore&) = delete;
  CCaptureStore& operator=(const CCaptureStore&) = delete;

  void RefreshLimits(const qv::StoreLimits& limits);
  // Resets everything but the limits; open runs are submitted first. Progress goes to `status`.
  void Clear(qv::StatusSink& status = qv::NullStatusSink());
  // Decodes and files a closed edge run. False (and the packet is destroyed) when it is refused.
  bool InsertPacket(std::unique_ptr<CCCPacket> packet);
  // Removes old entries past the limits, or raises the full flags. Run by the decode pass before each block.
  void Trim();

  int64_t PacketCount() const { return static_cast<int64_t>(packets.size()); }
  int64_t SampleCount() const { return static_cast<int64_t>(samples.size()); }
  CCCPacket* PacketAt(int64_t index) const;
  const CVbusInfo* SampleAt(int64_t index) const;
  // The last entry whose display time is at or before t; null when empty or t is before the first.
  CCCPacket* PacketAtTime(int64_t displayTime, int64_t* outIndex = nullptr) const;
  const CVbusInfo* SampleAtTime(int64_t displayTime, int64_t* outIndex = nullptr) const;
  int64_t DisplayTime(uint64_t t) const { return static_cast<int64_t>(t - timeOrigin); }

  // VBUS energy between two display times, in mJ. False when no sample is at or before t1.
  bool Energy(int64_t t1, int64_t t2, float& forwardMj, float& reverseMj) const;
  // Returns the change of the origin (new - old) so that the caller can shift its views.
  int64_t SetTimeOrigin(int64_t t, bool relative);

  std::recursive_mutex& Lock() const { return lock; }

  // Edge arrays are large and short-lived: a decoded packet hands its array back for the next run.
  std::unique_ptr<EdgeCell[]> TakeEdgeArray();
  void ReturnEdgeArray(std::unique_ptr<EdgeCell[]> cells);

  // Members, as the rest of the engine reads them.
  std::string recordFilePath;
  uint64_t timeOrigin = 0;
  bool packetsRemoved = false;
  CCCPacket* markerA = nullptr;
  CCCPacket* markerB = nullptr;
  qv::SampleExtremes extremes;
  uint64_t decodePosition = 0;
  std::vector<CVbusInfo> samples;
  std::vector<std::unique_ptr<CCCPacket>> packets;
  qv::ParserState parser;
  uint64_t pendingTimeOrigin = 0;
  uint64_t markerATime = qv::kNone64;
  uint64_t markerBTime = qv::kNone64;
  uint64_t graphMarkerO = qv::kNone64;
  uint64_t graphMarkerX = qv::kNone64;
  std::vector<uint64_t> bookmarks;
  qv::StoreLimits limits;
  bool samplesFull = false;
  bool packetsFull = false;
  qv::DecoderState decoder;
  PacketStatistics statistics;
  uint64_t lastSampleTime = 0;  // extended device time of the newest sample
  qv::StatusSink* status = &qv::NullStatusSink();  // progress texts and the out-of-memory message

 private:
  void ForgetRefsTo(size_t removedCount);
  std::vector<std::unique_ptr<EdgeCell[]>> spareEdges;
  mutable std::recursive_mutex lock;
};

namespace qv {
// Text forms of a sample, shared by graph read-outs and export. `negate` flips currents and powers.
std::string VbusVoltageText(const CVbusInfo& s);
std::string VbusCurrentText(const CVbusInfo& s, bool negate);
std::string VbusPowerText(const CVbusInfo& s, bool negate);
std::string CcVoltageText(const CVbusInfo& s, int line);
std::string CcCurrentText(const CVbusInfo& s, int line, bool negate);
}  // namespace qv

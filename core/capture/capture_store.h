#pragma once
// CCaptureStore: everything one capture consists of once read from its record file — packets and samples
// in time order, markers, the time origin, statistics, sample extremes and the list limits. It files what
// the decode pass (core/capture/decode_pass.h) hands it and never calls back into decoding.
//
// Threads: owned and used by the UI thread (decode passes, views, marker commands). A worker (export, a
// background open) may read it while holding Lock(); the capture thread never touches it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/capture/alloc_sites.h"
#include "core/capture/capture_records.h"
#include "core/util/status_sink.h"

namespace qv {

struct StoreLimits {
  int32_t maxSamples = 9999999;
  int32_t maxPackets = 99999;
  bool autoRemovePackets = false;  // RecordPDPacketAutoRemove
  bool autoRemoveSamples = false;  // RecordVbusInfoAutoRemove
  uint64_t memoryBudget =
      DefaultMemoryBudget();  // bytes a decode may fill the store with (RecordMemoryLimitMB)
};

struct SampleExtremes {
  int32_t lowestVoltage = 0, highestVoltage = 0;
  int32_t lowestCurrent = 0, highestCurrent = 0;
  int32_t lowestPower = 0, highestPower = 0;
  int32_t highestVbusPower = 0, highestVbusPowerMv = 0, highestVbusPowerMa = 0;
  int32_t lowestVbusPower = 0, lowestVbusPowerMv = 0, lowestVbusPowerMa = 0;
};

// The marks a record file's tags name, as device times (kNone64 = none).
struct FileMarks {
  uint64_t markerA = kNone64;
  uint64_t markerB = kNone64;
  uint64_t graphMarkerO = kNone64;
  uint64_t graphMarkerX = kNone64;
  std::vector<uint64_t> bookmarks;
};

}  // namespace qv

class CCaptureStore {
 public:
  explicit CCaptureStore(const qv::StoreLimits& limits = {});
  ~CCaptureStore();
  CCaptureStore(const CCaptureStore&) = delete;
  CCaptureStore& operator=(const CCaptureStore&) = delete;

  void RefreshLimits(const qv::StoreLimits& limits);
  const qv::StoreLimits& Limits() const { return limits; }
  // Resets everything but the limits. Progress goes to `status`.
  void Clear(qv::StatusSink& status = qv::NullStatusSink());

  // --- Filing (the decode pass) ---
  // Files a decoded packet in time order; equal times keep arrival order. Its `index` is its position.
  // Amortised constant time whatever the order of arrival: a packet that goes before the newest is held
  // aside and merged with the others held when the list is next read (or settled).
  void InsertPacket(std::unique_ptr<CCCPacket> packet);
  // Merges the packets held aside into the list. Every reader does it; the decode pass does it at the end
  // of each pass so that a view holding a packet reads its settled `index`. Never allocates.
  void Settle() const;
  // Appends a sample (time order is the caller's) taken at extended device time `deviceTime`.
  void AppendSample(const CVbusInfo& sample, uint64_t deviceTime);
  // An upper bound for the sample list, reserved once so that it never moves while it grows.
  void ReserveSamples(size_t count);
  // Removes old entries past the limits, or raises the full flags; run before each block. `outsideRef`
  // (may be null) is a reference held outside the store that is cleared when its packet goes.
  void Trim(const CCCPacket** outsideRef = nullptr);
  // Takes out every packet filed with a time after `time` (µs from the capture origin), as though never
  // filed: memory, statistics and references to them (`outsideRef` as for Trim). A decode cut short keeps
  // the list a leading part of what the whole decode files. Never allocates; returns how many went.
  size_t RemovePacketsAfter(uint64_t time, const CCCPacket** outsideRef = nullptr);
  // Applies what a record file's tags named once it is decoded: the time origin, markers A and B, the
  // bookmarked messages, the graph markers.
  void ApplyFileMarks(const qv::FileMarks& marks, uint64_t timeOrigin);

  // --- Reading ---
  int64_t PacketCount() const { return static_cast<int64_t>(packets.size() + late.size()); }
  int64_t SampleCount() const { return static_cast<int64_t>(samples.size()); }
  CCCPacket* PacketAt(int64_t index) const;
  const CVbusInfo* SampleAt(int64_t index) const;
  const std::vector<std::unique_ptr<CCCPacket>>& Packets() const {
    Settle();
    return packets;
  }
  const std::vector<CVbusInfo>& Samples() const { return samples; }
  // The last entry whose display time is at or before t; null when empty or t is before the first.
  CCCPacket* PacketAtTime(int64_t displayTime, int64_t* outIndex = nullptr) const;
  const CVbusInfo* SampleAtTime(int64_t displayTime, int64_t* outIndex = nullptr) const;
  // Newest sample at or before t (µs from the capture origin); null when empty or every sample is later.
  const CVbusInfo* SampleAtOrBefore(uint64_t t) const;
  uint64_t LastSampleTime() const { return lastSampleTime; }  // extended device time of the newest sample
  const PacketStatistics& Statistics() const { return statistics; }
  const qv::SampleExtremes& Extremes() const { return extremes; }
  // VBUS energy between two display times, in mJ. False when no sample is at or before t1.
  bool Energy(int64_t t1, int64_t t2, float& forwardMj, float& reverseMj) const;

  // --- Time origin ---
  uint64_t TimeOrigin() const { return timeOrigin; }
  int64_t DisplayTime(uint64_t t) const { return static_cast<int64_t>(t - timeOrigin); }
  // Returns the change of the origin (new - old) so that the caller can shift its views. The document's
  // SetTimeOrigin also records the markers as changed.
  int64_t SetTimeOrigin(int64_t t, bool relative);

  // --- Markers (the document's SetMarker* record them as changed) ---
  CCCPacket* MarkerA() const { return markerA; }
  CCCPacket* MarkerB() const { return markerB; }
  void SetMarkerA(CCCPacket* p) { markerA = p; }
  void SetMarkerB(CCCPacket* p) { markerB = p; }
  const qv::FileMarks& Marks() const { return marks; }  // as the record file's tags named them

  // --- Limits' state ---
  bool PacketsRemoved() const { return packetsRemoved; }
  void AcknowledgeRemoved() { packetsRemoved = false; }  // the message list has noticed
  bool PacketsFull() const { return packetsFull; }
  bool SamplesFull() const { return samplesFull; }
  // Changes whenever the message list does (a message filed, messages trimmed, the store cleared), so that a
  // view can keep what it worked out from the list until then.
  uint64_t PacketsRevision() const { return packetsRevision; }
  // Work of filing: list entries placed, moved or renumbered so far (tests bound it).
  uint64_t FilingSteps() const { return filingSteps; }
  // Memory the store holds for its packets and samples, in bytes (what the decode's budget counts).
  uint64_t MemoryUsed() const {
    return packetBytes + samples.size() * sizeof(CVbusInfo) +
           (packets.capacity() + late.capacity()) * sizeof(void*);
  }
  // What one filed packet costs: the record, its bit and symbol arrays and a reassembly buffer it owns.
  static uint64_t PacketBytes(const CCCPacket& p);

  std::recursive_mutex& Lock() const { return lock; }

 private:
  friend struct CCaptureStoreTestAccess;  // tests that stage a list by hand
  void ForgetRefsTo(size_t removedCount, const CCCPacket** outsideRef);

  // The list, and the packets that arrived out of order since it was last settled (in arrival order).
  // Reading settles them, so both are mutable: reading stays logically const.
  mutable std::vector<std::unique_ptr<CCCPacket>> packets;
  mutable std::vector<std::unique_ptr<CCCPacket>> late;
  mutable uint64_t filingSteps = 0;
  uint64_t packetBytes = 0;  // PacketBytes of every packet held
  uint64_t packetsRevision = 0;
  std::vector<CVbusInfo> samples;
  uint64_t timeOrigin = 0;
  CCCPacket* markerA = nullptr;
  CCCPacket* markerB = nullptr;
  qv::FileMarks marks;
  qv::StoreLimits limits;
  bool packetsRemoved = false;
  bool samplesFull = false;
  bool packetsFull = false;
  qv::SampleExtremes extremes;
  PacketStatistics statistics;
  uint64_t lastSampleTime = 0;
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

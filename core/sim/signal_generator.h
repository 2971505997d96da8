#pragma once
// CSignalGenerator: the streaming synthesizer. PD messages on a CC line at a time, VBUS changes and CC line
// conditions are queued; GenerateUntil(t) appends every 64-byte frame complete at time t to a buffer. It
// keeps only what lies ahead (queued edges, level events and a few unfinished frames), so a capture of any
// length streams to a file in bounded memory. The sample interval and the probe's own CC terminations may be
// changed between calls (the simulated probe does so in real time).
//
// Times are microseconds since the capture origin (the first sample, t = 0). Threads: one owner at a time.
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "core/sim/frame_writer.h"
#include "core/sim/pd_message.h"
#include "core/sim/sim_random.h"

namespace qv::sim {

struct GeneratorConfig {
  uint64_t seed = 1;
  int tickDivider = 20;              // one tick = tickDivider / 48 us
  uint32_t startDeviceUs = 1000000;  // device clock at the capture origin (rounded up to a usable tick)
  double unitIntervalUs = 3.33;      // default unit interval of messages
  double jitterUs = 0.0;             // default edge jitter, uniform +-
  int sampleIntervalUs = 10000;
  int64_t minMessageGapUs =
      25;                   // a message on a line starts at least this long after the line's previous one
  int noiseMv = 0;          // uniform +- noise on sampled voltages
  int noiseMa = 0;          // uniform +- noise on a flowing VBUS current
  bool recordSent = false;  // keep the list of sent messages (Sent())
};

// Terminations on a CC line: pull-ups Rp (to 5 V: default 56k, 1.5 A 22k, 3.0 A 10k), pull-downs Rd 5.1k,
// Ra 1k.
enum class CcTermination : uint8_t { kNone, kRd, kRa, kRpDefault, kRp1A5, kRp3A0 };

// What the two attached ports put on one CC line.
struct CcLineState {
  CcTermination sourceEnd = CcTermination::kNone;
  CcTermination sinkEnd = CcTermination::kNone;
  int vconnMv = 0;    // > 0: VCONN is supplied on this line
  int currentMa = 0;  // current on the line (a VCONN load)
};
// Voltage of a CC line with these terminations (and the probe's own one).
int CcLineMillivolts(const CcLineState& s, CcTermination probe);

struct SentMessage {
  int64_t timeUs = 0;         // first edge, us since the capture origin, as a reader counts it
  int64_t firstEdgeTick = 0;  // absolute ticks
  int64_t lastEdgeTick = 0;
  int line = 0;            // 0 = CC1, 1 = CC2
  PdMessage message;       // as meant, before any damage
  uint32_t crc = 0;        // CRC-32 of message.bytes (0 for resets)
  MessageOptions options;  // with the unit interval and jitter actually used
  int edgeCount = 0;       // edges on the line (edge cells = edgeCount - 1)
};

class CSignalGenerator {
 public:
  explicit CSignalGenerator(const GeneratorConfig& cfg = {});

  const GeneratorConfig& Config() const { return config; }
  int TickDivider() const { return writer.TickDivider(); }
  // Device clock (32-bit, wrapping) at the capture origin.
  uint32_t OriginDeviceUs() const;

  // Queues `msg` on `line` with its first edge at timeUs, or later when the line is still busy (previous
  // message plus the minimum gap) or that time is already generated. Start ticks that a counter-byte reader
  // could not tell apart from a counter wrap are moved by a tick. Returns the start time used.
  int64_t QueueMessage(int64_t timeUs, int line, const PdMessage& msg, const MessageOptions& opt = {});
  // First-to-last-edge duration of a message sent with these options (without jitter).
  double MessageDurationUs(const PdMessage& msg, const MessageOptions& opt = {}) const;
  // Earliest time the next message on `line` may start.
  int64_t LineFreeAtUs(int line) const;

  // Electrical state from timeUs on. VBUS moves linearly to the new values over rampUs.
  void QueueVbus(int64_t timeUs, int millivolts, int milliamps, int64_t rampUs = 0);
  void QueueCc(int64_t timeUs, int line, const CcLineState& s);
  // The probe's own termination on a CC line and the sample interval; both take effect for what is generated
  // after the call.
  void SetProbeTermination(int line, CcTermination t);
  CcTermination ProbeTermination(int line) const { return probeTerm[line]; }
  void SetSampleIntervalUs(int us);
  int SampleIntervalUs() const { return sampleInterval; }

  // Appends every frame complete at timeUs to `out`.
  void GenerateUntil(int64_t timeUs, std::vector<uint8_t>& out);
  // Appends the sample frame in progress (end of a recording).
  void Finish(std::vector<uint8_t>& out);
  int64_t GeneratedUntilUs() const { return generatedUs; }

  // Messages queued so far, in queue order (when config.recordSent).
  const std::vector<SentMessage>& Sent() const { return sent; }
  void ClearSent() { sent.clear(); }
  uint64_t MessagesQueued() const { return queuedCount; }
  // Messages whose first edge lies in what is generated so far.
  uint64_t MessagesStarted() const { return startedCount; }

 private:
  struct Ramp {
    int64_t t0 = 0, t1 = 0;
    double v0 = 0, v1 = 0;
    double At(int64_t t) const;
  };
  struct LevelEvent {
    int kind = 0;  // 0 VBUS, 1 CC line
    int line = 0;
    int mv = 0, ma = 0;
    int64_t rampUs = 0;
    CcLineState cc;
  };
  void ApplyLevels(int64_t timeUs);
  SampleValues SampleAt(int64_t timeUs);

  GeneratorConfig config;
  CFrameWriter writer;
  CSimRandom rng;       // message timing
  CSimRandom noiseRng;  // sample noise
  std::multimap<int64_t, LevelEvent> levelEvents;
  Ramp vbusMv, vbusMa;
  CcLineState cc[2];
  CcTermination probeTerm[2] = {CcTermination::kNone, CcTermination::kNone};
  int sampleInterval;
  int64_t nextSampleUs = 0;
  int64_t generatedUs = -1;
  std::vector<SentMessage> sent;
  uint64_t queuedCount = 0;
  uint64_t startedCount = 0;
  std::deque<int64_t> pendingStarts[2];  // first-edge ticks of queued messages not yet generated, per line
  int64_t lastSampleUs = -1;
  bool lineUsed[2] = {false, false};
};

}  // namespace qv::sim

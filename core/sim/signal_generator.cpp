/*
 * Turns queued PD messages and electrical level changes into capture frames through a
 * CFrameWriter. QueueMessage converts a message to BMC edge ticks and hands them to the writer at
 * once, while VBUS and CC changes wait in a time-ordered multimap until a sample reaches their
 * time. GenerateUntil takes samples on the sample grid, applying due level events first, then lets
 * the writer emit what is complete and counts messages whose first edge is now written. Edge
 * jitter and sample noise draw from two separate streams of one seed, so noise never shifts edges.
 */
#include "core/sim/signal_generator.h"

#include <algorithm>
#include <cmath>

namespace qv::sim {

namespace {
// Floor for the sample interval, applied both at construction and by SetSampleIntervalUs.
constexpr int kMinSampleIntervalUs = 100;

// Terminations as conductances (1/ohm), so parallel resistors simply add; a termination of the
// other kind, or none, contributes 0.
double PullUpSiemens(CcTermination t) {
  switch (t) {
    case CcTermination::kRpDefault:
      return 1.0 / 56000.0;
    case CcTermination::kRp1A5:
      return 1.0 / 22000.0;
    case CcTermination::kRp3A0:
      return 1.0 / 10000.0;
    default:
      return 0.0;
  }
}
double PullDownSiemens(CcTermination t) {
  switch (t) {
    case CcTermination::kRd:
      return 1.0 / 5100.0;
    case CcTermination::kRa:
      return 1.0 / 1000.0;
    default:
      return 0.0;
  }
}
// Rounds to the nearest millivolt and clamps to the 16-bit range, so negative noise on a small
// value reads 0 instead of wrapping.
uint16_t ClampMv(double mv) { return static_cast<uint16_t>(std::clamp(std::lround(mv), 0L, 65535L)); }
// Forces each setting into a usable range; a unit interval outside 0.5..100 us, NaN included
// because the comparison then fails, falls back to 3.33.
GeneratorConfig Sanitized(GeneratorConfig c) {
  c.tickDivider = std::clamp(c.tickDivider, 1, 256);
  c.sampleIntervalUs = std::max(c.sampleIntervalUs, kMinSampleIntervalUs);
  if (!(c.unitIntervalUs > 0.5 && c.unitIntervalUs < 100.0)) c.unitIntervalUs = 3.33;
  c.jitterUs = std::max(c.jitterUs, 0.0);
  c.minMessageGapUs = std::max<int64_t>(c.minMessageGapUs, 0);
  c.noiseMv = std::max(c.noiseMv, 0);
  c.noiseMa = std::max(c.noiseMa, 0);
  return c;
}
}  // namespace

// VCONN, when present, overrides the terminations. Otherwise the line is a divider from 5 V, V =
// 5000 * Gup / (Gup + Gdown): Rp 3.0 A (10k) against Rd (5.1k) gives 5000 * 5.1 / 15.1 = 1689 mV.
// With no pull-up anywhere the line reads 0.
int CcLineMillivolts(const CcLineState& s, CcTermination probe) {
  if (s.vconnMv > 0) return s.vconnMv;
  double up = PullUpSiemens(s.sourceEnd) + PullUpSiemens(s.sinkEnd) + PullUpSiemens(probe);
  double down = PullDownSiemens(s.sourceEnd) + PullDownSiemens(s.sinkEnd) + PullDownSiemens(probe);
  if (up <= 0.0) return 0;
  return static_cast<int>(std::lround(5000.0 * up / (up + down)));
}

// t1 is tested first, so a zero-length ramp (t0 == t1) jumps to v1 without dividing by zero.
double CSignalGenerator::Ramp::At(int64_t t) const {
  if (t >= t1) return v1;
  if (t <= t0) return v0;
  return v0 + (v1 - v0) * static_cast<double>(t - t0) / static_cast<double>(t1 - t0);
}

// writer is built from the sanitized config, so config must stay declared before writer.
CSignalGenerator::CSignalGenerator(const GeneratorConfig& cfg)
    : config(Sanitized(cfg)),
      writer(config.tickDivider, StartTickAt(config.startDeviceUs, config.tickDivider)),
      rng(config.seed),
      noiseRng(config.seed ^ 0x6E6F697365ull),
      sampleInterval(config.sampleIntervalUs) {}

// Ticks times tickDivider are 48ths of a microsecond; the 64-bit result is cut to 32 bits and so
// wraps like the device clock. Tick 2400000 at divider 20 gives 1000000 us.
uint32_t CSignalGenerator::OriginDeviceUs() const {
  return static_cast<uint32_t>(static_cast<uint64_t>(writer.StartTick()) * writer.TickDivider() / 48);
}

// Unlike QueueMessage, any positive unit interval in opt is used as given, without the 0.5..100 us
// range check.
double CSignalGenerator::MessageDurationUs(const PdMessage& msg, const MessageOptions& opt) const {
  double ui = opt.unitIntervalUs > 0 ? opt.unitIntervalUs : config.unitIntervalUs;
  return static_cast<double>(LineBitCount(msg.orderedSet, msg.bytes.size(), opt)) * ui;
}

// Same start rule as QueueMessage without its wrap adjustment, converted to microseconds since the
// origin and rounded up. The gap rounds up too: 25 us at divider 7 is ceil(1200 / 7) = 172 ticks.
int64_t CSignalGenerator::LineFreeAtUs(int line) const {
  if (line < 0 || line > 1) return 0;
  int64_t gapTicks = (config.minMessageGapUs * 48 + config.tickDivider - 1) / config.tickDivider;
  int64_t tick = writer.LineWrittenTick(line) + 1;
  if (lineUsed[line]) tick = std::max(tick, writer.LineLastEdgeTick(line) + gapTicks);
  int64_t d = (tick - writer.StartTick()) * config.tickDivider;
  return (d + 47) / 48;
}

int64_t CSignalGenerator::QueueMessage(int64_t timeUs, int line, const PdMessage& msg,
                                       const MessageOptions& opt) {
  if (line < 0 || line > 1) return -1;
  MessageOptions o = opt;
  // The options as adjusted here are the ones Sent() records.
  if (!(o.unitIntervalUs > 0.5 && o.unitIntervalUs < 100.0)) o.unitIntervalUs = config.unitIntervalUs;
  if (o.jitterUs < 0) o.jitterUs = config.jitterUs;
  std::vector<uint8_t> bits = BuildLineBits(msg.orderedSet, msg.bytes, o);
  // No bits means nothing to send: -1 is returned and the line, the counters and Sent() stay
  // untouched.
  if (bits.empty()) return -1;
  std::vector<int64_t> offsets = BmcEdgeOffsets(bits, config.tickDivider, o.unitIntervalUs, o.jitterUs,
                                                o.glitchAtBit, o.glitchTicks, rng, o.line);

  const int64_t lastEdge = writer.LineLastEdgeTick(line);
  int64_t gapTicks = (config.minMessageGapUs * 48 + config.tickDivider - 1) / config.tickDivider;
  // The minimum gap applies only after the line's first message; before that, one tick past the
  // written region and past lastEdge is enough.
  int64_t earliest = std::max(writer.LineWrittenTick(line) + 1, lastEdge + (lineUsed[line] ? gapTicks : 1));
  int64_t start = std::max(writer.UsToTick(std::max<int64_t>(timeUs, 0)), earliest);
  // A counter-byte reader cannot tell a first edge whose low byte equals the repeated byte of an idle line
  // from a wrap, and it counts the first wrap after an edge on a multiple of 256 as no time: move such a
  // message by a tick, as a different start would have put it.
  while ((start - lastEdge) % 256 == 0 || ((start + offsets.back()) & 255) == 0) ++start;
  for (int64_t off : offsets) writer.AddEdge(line, start + off);
  lineUsed[line] = true;
  // GenerateUntil pops this start once the writer has written past it, which is what
  // MessagesStarted counts.
  pendingStarts[line].push_back(start);
  ++queuedCount;

  if (config.recordSent) {
    SentMessage s;
    s.timeUs = writer.TickToUs(start);
    s.firstEdgeTick = start;
    s.lastEdgeTick = start + offsets.back();
    s.line = line;
    s.message = msg;
    // Ordered sets that carry no message (resets) record CRC 0.
    s.crc = CarriesMessage(msg.orderedSet) ? Crc32(msg.bytes.data(), msg.bytes.size()) : 0;
    s.options = o;
    s.edgeCount = static_cast<int>(offsets.size());
    sent.push_back(std::move(s));
  }
  return writer.TickToUs(start);
}

void CSignalGenerator::QueueVbus(int64_t timeUs, int millivolts, int milliamps, int64_t rampUs) {
  LevelEvent e;
  e.kind = 0;
  e.mv = millivolts;
  e.ma = milliamps;
  e.rampUs = std::max<int64_t>(rampUs, 0);
  // Events at the same time keep insertion order in the multimap, so the later call wins; a
  // negative ramp became an immediate step above.
  levelEvents.emplace(timeUs, e);
}

void CSignalGenerator::QueueCc(int64_t timeUs, int line, const CcLineState& s) {
  if (line < 0 || line > 1) return;
  LevelEvent e;
  e.kind = 1;
  e.line = line;
  e.cc = s;
  levelEvents.emplace(timeUs, e);
}

void CSignalGenerator::SetProbeTermination(int line, CcTermination t) {
  if (line >= 0 && line <= 1) probeTerm[line] = t;
}

void CSignalGenerator::SetSampleIntervalUs(int us) {
  sampleInterval = std::max(us, kMinSampleIntervalUs);
  // Only once sampling has started: the next sample keeps the new spacing from the last one but
  // never falls at or before generatedUs, which is already written. Before the first sample the
  // next one stays at 0.
  if (lastSampleUs >= 0) nextSampleUs = std::max(lastSampleUs + sampleInterval, generatedUs + 1);
}

void CSignalGenerator::ApplyLevels(int64_t timeUs) {
  while (!levelEvents.empty() && levelEvents.begin()->first <= timeUs) {
    int64_t t = levelEvents.begin()->first;
    const LevelEvent& e = levelEvents.begin()->second;
    if (e.kind == 0) {
      // The new ramp starts from the old one's value at t: a 5000-to-20000 mV ramp over 1000 us,
      // replaced halfway, starts from 12500.
      vbusMv = Ramp{t, t + e.rampUs, vbusMv.At(t), static_cast<double>(e.mv)};
      vbusMa = Ramp{t, t + e.rampUs, vbusMa.At(t), static_cast<double>(e.ma)};
    } else {
      cc[e.line] = e.cc;
    }
    levelEvents.erase(levelEvents.begin());
  }
}

SampleValues CSignalGenerator::SampleAt(int64_t timeUs) {
  ApplyLevels(timeUs);
  auto noisy = [&](double v, int amount) {
    // Zero values get no noise and take no draw, so a dead line or VBUS reads exactly 0; the CC
    // currents are never noised.
    if (amount <= 0 || v == 0.0) return v;
    return v + static_cast<double>(noiseRng.Range(-amount, amount));
  };
  SampleValues v;
  v.vbusMv = ClampMv(noisy(vbusMv.At(timeUs), config.noiseMv));
  v.vbusRaw = RawCurrent(static_cast<int>(std::lround(noisy(vbusMa.At(timeUs), config.noiseMa))));
  v.cc1Mv = ClampMv(noisy(CcLineMillivolts(cc[0], probeTerm[0]), config.noiseMv));
  v.cc1Raw = RawCurrent(cc[0].currentMa);
  v.cc2Mv = ClampMv(noisy(CcLineMillivolts(cc[1], probeTerm[1]), config.noiseMv));
  v.cc2Raw = RawCurrent(cc[1].currentMa);
  return v;
}

void CSignalGenerator::GenerateUntil(int64_t timeUs, std::vector<uint8_t>& out) {
  // Time only moves forward; a call for an already generated time does nothing.
  if (timeUs <= generatedUs) return;
  while (nextSampleUs <= timeUs) {
    writer.AddSample(nextSampleUs, SampleAt(nextSampleUs));
    lastSampleUs = nextSampleUs;
    nextSampleUs += sampleInterval;
  }
  writer.Advance(timeUs, out);
  generatedUs = timeUs;
  for (auto& starts : pendingStarts) {
    // &starts - pendingStarts recovers this deque's line index.
    while (!starts.empty() && starts.front() <= writer.LineWrittenTick(&starts - pendingStarts)) {
      starts.pop_front();
      ++startedCount;
    }
  }
}

void CSignalGenerator::Finish(std::vector<uint8_t>& out) { writer.FlushSamples(out); }

}  // namespace qv::sim

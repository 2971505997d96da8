/*
 * Implements the simulated probe link: Open builds a fresh CSimSession and stamps the stream
 * start, and Read turns elapsed wall time, scaled by timeScale, into a device-time target. It asks
 * the session to generate frames up to that target into `pending`, then hands them out in whole
 * 64-byte frames. Write parses command frames, forwards a few of them to the generator and logs
 * every accepted code. All state except `aborting` is read and changed under `lock`. Abort sets
 * that atomic flag and wakes a waiting Read, which consumes the flag and fails once.
 */
#include "core/device/sim_probe_link.h"

#include <algorithm>
#include <cstring>

#include "core/device/probe_protocol.h"

using namespace qv;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kCompactAt = 1 << 20;  // drop consumed bytes from the front past this much
constexpr int kGenerateStepMs = 10;     // how often a waiting read looks for new frames
// Upper bound, in milliseconds, for the sample interval Write computes; a computed interval above
// it is ignored.
constexpr uint32_t kMaxIntervalMs = 60000;

// Maps a termination code from a command frame to the simulator's enum; any code without a case
// becomes kNone. Write already refuses codes above kTermRp3A0 before calling this.
sim::CcTermination SimTermination(int t) {
  switch (t) {
    case kTermRa:
      return sim::CcTermination::kRa;
    case kTermRd:
      return sim::CcTermination::kRd;
    case kTermRpDefault:
      return sim::CcTermination::kRpDefault;
    case kTermRp1A5:
      return sim::CcTermination::kRp1A5;
    case kTermRp3A0:
      return sim::CcTermination::kRp3A0;
    default:
      return sim::CcTermination::kNone;
  }
}

}  // namespace

// Builds a throwaway scenario once to learn whether the name is known. A non-positive timeScale is
// replaced by 1.0, so Read's target time grows with wall time instead of freezing or running
// backward.
CSimProbeLink::CSimProbeLink(const SimProbeOptions& o) : options(o) {
  scenarioKnown = sim::MakeScenario(options.scenario, options.seed) != nullptr;
  if (options.timeScale <= 0) options.timeScale = 1.0;
}

// A new session replaces any earlier one, so the stream restarts at device time zero. streamStart
// is the origin Read measures wall time from.
void CSimProbeLink::StartStream() {
  sim::GeneratorConfig base;
  base.seed = options.seed;
  base.recordSent = options.recordSent;
  session = std::make_unique<sim::CSimSession>(sim::MakeScenario(options.scenario, options.seed), base);
  streamStart = Clock::now();
  pending.clear();
  pendingPos = 0;
}

// The checks run in order, so an unplugged probe reports kNoDevice even while it is also marked in
// use or denied. Opening an already open link returns kOpened without restarting the stream. A
// fresh open clears any stale abort.
ProbeOpenResult CSimProbeLink::Open(int index) {
  std::lock_guard<std::mutex> g(lock);
  if (index != 0 || !plugged || !scenarioKnown) return ProbeOpenResult::kNoDevice;
  if (noAccess) return ProbeOpenResult::kNoAccess;
  if (inUse) return ProbeOpenResult::kInUse;
  if (!isOpen) {
    isOpen = true;
    aborting = false;
    StartStream();
  }
  return ProbeOpenResult::kOpened;
}

std::string CSimProbeLink::DevicePath() const {
  std::lock_guard<std::mutex> g(lock);
  return isOpen ? "sim:" + options.scenario : std::string();
}

// The language argument is ignored. Returns the number of bytes copied, truncated to `size`.
// Returns -1 when the link is not open and plugged, the buffer is null or empty, or the type or
// index is not served.
int CSimProbeLink::GetDescriptor(uint8_t type, uint8_t index, uint16_t, uint8_t* buf, int size) {
  std::lock_guard<std::mutex> g(lock);
  if (!Usable() || buf == nullptr || size <= 0) return -1;
  std::string d;
  if (type == kDescriptorDevice && index == 0) {
    // USB 2.0, vendor class, 64-byte control endpoint, manufacturer/product strings 1 and 2, serial 6.
    const uint8_t dev[18] = {18, 1, 0x00, 0x02, 0xFF, 0, 0, 64, 0, 0, 0, 0, 0x10, 0x01, 1, 2, 6, 1};
    d.assign(reinterpret_cast<const char*>(dev), sizeof dev);
  } else if (type == kDescriptorString) {
    switch (index) {
      case 0:
        d = std::string("\x04\x03\x09\x04", 4);
        break;
      case 1:
        d = MakeStringDescriptor("Brevantis");
        break;
      case 2:
        d = MakeStringDescriptor("Quorvane Probe (simulated)");
        break;
      // The firmware and serial strings are read from options on every call, so SetFirmware shows
      // on the next descriptor read.
      case kFirmwareStringIndex:
        d = MakeStringDescriptor(options.firmware);
        break;
      case kSerialStringIndex:
        d = MakeStringDescriptor(options.serial);
        break;
      default:
        return -1;
    }
  } else {
    return -1;
  }
  // Example: asking for 2 bytes of the 18-byte device descriptor copies 2 and returns 2.
  int n = std::min(size, static_cast<int>(d.size()));
  std::memcpy(buf, d.data(), static_cast<size_t>(n));
  return n;
}

// Loops until a frame is available, the deadline passes or the link fails. A negative timeout
// counts as 0, so Read checks once and returns. Example: 5 ms after the stream starts with
// timeScale 2.0, the target is 10000 µs.
int CSimProbeLink::Read(uint8_t* buf, int size, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  std::unique_lock<std::mutex> g(lock);
  for (;;) {
    // exchange(false) consumes the abort, so only one Read fails for each Abort. This check runs
    // after every wake, so an unplug or abort during a wait ends the wait with -1.
    if (!Usable() || aborting.exchange(false) || buf == nullptr) return -1;
    auto now = Clock::now();
    double wallUs = std::chrono::duration<double, std::micro>(now - streamStart).count();
    auto target = static_cast<int64_t>(wallUs * options.timeScale);
    if (target > session->Generator().GeneratedUntilUs()) session->GenerateUntil(target, pending);

    size_t avail = pending.size() - pendingPos;
    // Only whole 64-byte frames are handed out. With 200 bytes pending and size 150, min gives
    // 150, which rounds down to 128. Fewer than 64 pending bytes, or a buffer under 64, means
    // waiting.
    if (avail >= 64 && size >= 64) {
      size_t n = std::min(avail, static_cast<size_t>(size)) / 64 * 64;
      std::memcpy(buf, pending.data() + pendingPos, n);
      pendingPos += n;
      // A fully drained buffer is cleared cheaply; otherwise the consumed front is erased only
      // past kCompactAt.
      if (pendingPos == pending.size()) {
        pending.clear();
        pendingPos = 0;
      } else if (pendingPos > kCompactAt) {
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(pendingPos));
        pendingPos = 0;
      }
      return static_cast<int>(n);
    }
    // A timeout returns 0, distinct from the -1 of a failure.
    if (now >= deadline) return 0;
    // The wait is capped at kGenerateStepMs, so frames keep being generated even with no notify;
    // Abort and SetPlugged cut the wait short.
    wake.wait_until(g, std::min(deadline, now + std::chrono::milliseconds(kGenerateStepMs)));
  }
}

// Returns false on an unusable link, a negative size or a frame ParseCommandFrame rejects. Any
// other frame is logged and returns true, even when its arguments are out of range and ignored.
bool CSimProbeLink::Write(const uint8_t* buf, int size) {
  std::lock_guard<std::mutex> g(lock);
  uint32_t code = 0;
  if (!Usable() || size < 0 || !ParseCommandFrame(buf, static_cast<size_t>(size), code)) return false;
  switch (code) {
    case kCmdSetCcTermination:
      // Byte 8 must be 0 or 1 and byte 9 a known termination code; otherwise the command is
      // ignored but still logged.
      if (buf[8] <= 1 && buf[9] <= kTermRp3A0)
        session->Generator().SetProbeTermination(buf[8], SimTermination(buf[9]));
      break;
    case kCmdSetSampleInterval: {
      // The frame carries the interval minus one: a raw 9 gives 10 ms, that is 10000 µs.
      uint32_t ms = ReadU32(buf + 8) + 1;
      if (ms <= kMaxIntervalMs) session->Generator().SetSampleIntervalUs(static_cast<int>(ms * 1000));
      break;
    }
    case kCmdFirmwareUpdateMode:
      // Nothing in this class clears the flag, so it survives Close and a later Open.
      firmwareUpdateMode = true;
      break;
    default:
      break;
  }
  commandLog.push_back(code);
  return true;
}

void CSimProbeLink::Abort() {
  // No lock is taken, so Abort never waits behind a Read that is generating. If no Read is
  // waiting, the flag stays set and the next Read fails, unless Open or Close clears it first.
  aborting = true;
  wake.notify_all();
}

// The session is kept, so SentMessages and StreamTimeUs still report the last stream after
// closing.
void CSimProbeLink::Close() {
  std::lock_guard<std::mutex> g(lock);
  isOpen = false;
  aborting = false;
  pending.clear();
  pendingPos = 0;
}

void CSimProbeLink::SetPlugged(bool p) {
  {
    std::lock_guard<std::mutex> g(lock);
    plugged = p;
    // Pulling the cable ends the stream; the next open starts a new one.
    if (!p) isOpen = false;
  }
  // The notify comes after the lock is released; the woken Read sees the link unusable and returns
  // -1.
  wake.notify_all();
}

bool CSimProbeLink::Plugged() const {
  std::lock_guard<std::mutex> g(lock);
  return plugged;
}

void CSimProbeLink::SetInUse(bool u) {
  std::lock_guard<std::mutex> g(lock);
  inUse = u;
}

void CSimProbeLink::SetNoAccess(bool denied) {
  std::lock_guard<std::mutex> g(lock);
  noAccess = denied;
}

void CSimProbeLink::SetFirmware(const std::string& text) {
  std::lock_guard<std::mutex> g(lock);
  options.firmware = text;
}

std::vector<uint32_t> CSimProbeLink::CommandLog() const {
  std::lock_guard<std::mutex> g(lock);
  return commandLog;
}

bool CSimProbeLink::InFirmwareUpdateMode() const {
  std::lock_guard<std::mutex> g(lock);
  return firmwareUpdateMode;
}

std::vector<sim::SentMessage> CSimProbeLink::SentMessages() const {
  std::lock_guard<std::mutex> g(lock);
  if (!session) return {};
  return session->Generator().Sent();
}

// Reports generated device time, not wall time; 0 before the first Open.
int64_t CSimProbeLink::StreamTimeUs() const {
  std::lock_guard<std::mutex> g(lock);
  return session ? session->Generator().GeneratedUntilUs() : 0;
}

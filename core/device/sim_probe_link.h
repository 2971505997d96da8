#pragma once
// CSimProbeLink: a probe made of the signal synthesizer, behind the same ProbeLink seam as the USB backend.
// It streams the frames of a scenario in real time (or faster, for tests) from the moment it is opened:
// both CC lines idle with counter-wrap bytes, the scenario's PD traffic, and VBUS/CC samples at the
// configured interval. Command 6 changes the interval, command 1 the probe's own CC terminations. Its
// descriptors carry a firmware version and a 24-digit serial; it can be unplugged and plugged again, held
// by another program, or made to present old firmware.
//
// Threads: Read runs on the capture thread, everything else on the UI thread (tests: any one thread);
// the session and the plug state are guarded by `lock`.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/device/probe_link.h"
#include "core/sim/sim_scenario.h"

namespace qv {

struct SimProbeOptions {
  std::string scenario = "live";
  uint64_t seed = 1;
  std::string firmware = "1.10";
  std::string serial = "5143A7E90B2D4C61F08E3A97";
  double timeScale = 1.0;   // device microseconds per wall microsecond
  bool recordSent = false;  // keep the scenario's sent messages (SentMessages)
};

}  // namespace qv

class CSimProbeLink final : public qv::ProbeLink {
 public:
  // False from Valid() when the scenario name is unknown.
  explicit CSimProbeLink(const qv::SimProbeOptions& options = {});
  bool Valid() const { return scenarioKnown; }

  qv::ProbeOpenResult Open(int index) override;
  std::string DevicePath() const override;
  int GetDescriptor(uint8_t type, uint8_t index, uint16_t language, uint8_t* buf, int size) override;
  int Read(uint8_t* buf, int size, int timeoutMs) override;
  bool Write(const uint8_t* buf, int size) override;
  void Abort() override;
  void Close() override;

  // The cable: unplugged, descriptors and transfers fail and the probe cannot be found; plugged again, the
  // next Open starts a fresh stream.
  void SetPlugged(bool plugged);
  bool Plugged() const;
  void SetInUse(bool inUse);        // another program holds it: Open reports kInUse
  void SetNoAccess(bool noAccess);  // this user may not open it: Open reports kNoAccess
  void SetFirmware(const std::string& text);
  // Codes of the commands the probe accepted, in order.
  std::vector<uint32_t> CommandLog() const;
  bool InFirmwareUpdateMode() const;
  // The messages of the last stream (options.recordSent), times in microseconds since it began; kept after
  // the probe is closed or unplugged.
  std::vector<qv::sim::SentMessage> SentMessages() const;
  // Device time the stream has reached, in microseconds since it began.
  int64_t StreamTimeUs() const;

 private:
  bool Usable() const { return isOpen && plugged; }
  void StartStream();

  qv::SimProbeOptions options;
  bool scenarioKnown = false;
  mutable std::mutex lock;
  std::condition_variable wake;
  bool plugged = true;
  bool inUse = false;
  bool noAccess = false;
  bool isOpen = false;
  bool firmwareUpdateMode = false;
  std::atomic<bool> aborting{false};
  std::unique_ptr<qv::sim::CSimSession> session;
  std::chrono::steady_clock::time_point streamStart;
  std::vector<uint8_t> pending;  // generated frames not yet read
  size_t pendingPos = 0;
  std::vector<uint32_t> commandLog;
};

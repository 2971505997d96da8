#pragma once
// CProbeConnection: the once-a-second connection check (find, open, identify, refuse old firmware, set
// up), the commands written to the probe, and the guarded read the capture thread drains the pipe with.
//
// Threads: everything but Read and IsConnected belongs to the UI thread (the timer, the menus). The capture
// thread calls Read and IsConnected. `connected` is the one flag they share; closing clears it, aborts the
// pipe and then waits on readMutex until a pending Read has left the link, so no read uses a closed probe.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/device/probe_link.h"
#include "core/device/probe_protocol.h"

namespace qv {

constexpr int kMaxProbeIndex = 16;  // the check tries indexes 0..15

struct ProbeIdentity {
  std::string firmwareText;
  uint16_t firmwareNumber = 0;  // packed as in the record header, 0 = unknown
  std::string serialText;
  std::array<uint8_t, 12> serialBytes{};
};

}  // namespace qv

class CProbeConnection {
 public:
  explicit CProbeConnection(qv::ProbeLink& link) : link(link) {}
  ~CProbeConnection();
  CProbeConnection(const CProbeConnection&) = delete;
  CProbeConnection& operator=(const CProbeConnection&) = delete;

  // The per-second step: confirms an open probe is still there, or tries to find and open one. A
  // sampleIntervalMs of 0 sends no interval. Returns the new connected state.
  bool CheckConnection(uint32_t sampleIntervalMs);
  bool IsConnected() const { return connected.load(std::memory_order_acquire); }
  // Closes the probe now (window destruction, or before switching links).
  void Disconnect();

  // Commands: written only while connected, one 64-byte transfer; the result is the write's success.
  bool SendCommand(const qv::CommandFrame& frame);
  // The line's termination state changes only when the write went through.
  bool SetCcTermination(int line, int termination);
  bool SetSampleInterval(uint32_t ms);
  bool EnterFirmwareUpdateMode();

  // Capture thread: one bulk read of up to `size` bytes while connected; -1 when not connected or failed.
  int Read(uint8_t* buf, int size);

  // The last search found a probe this user may not open (and opened none): its driver or device rule is
  // what is missing.
  bool AccessDenied() const { return accessDenied; }

  const qv::ProbeIdentity& Identity() const { return identity; }
  bool FirmwareRefused() const { return firmwareRefused; }
  int CcTerminationState(int line) const { return ccTermination[line & 1]; }
  const std::string& DevicePath() const { return devicePath; }

  int readTimeoutMs = 200;  // bounds how long closing waits for the capture thread's read

 private:
  void CloseLink();
  void ClearIdentity();
  bool ReadIdentity();

  qv::ProbeLink& link;
  std::atomic<bool> connected{false};
  std::mutex readMutex;  // held by the capture thread around link.Read; taken by CloseLink before Close
  bool linkOpen = false;
  bool firmwareRefused = false;
  bool accessDenied = false;
  qv::ProbeIdentity identity;
  std::string devicePath;
  int ccTermination[2] = {0, 0};
};

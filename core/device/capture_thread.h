#pragma once
// CCaptureThread: the one worker that drains the probe's pipe for the whole life of the main window. While
// a capture runs it appends what it reads to the record file (size limit, rotation); whether or not, it
// computes the live readouts from the sample frames and reports VBUS appearing and disappearing.
//
// Threads: the UI thread starts it, sets exitRequested/stopRequested/restart and `capturing` (Run), and
// reads the readouts and notices. The capture thread owns the read buffer and the VBUS-present state,
// clears capturing/stopRequested when it handles a stop, and sets stoppedNotice/stoppedWithData. Every
// shared value is an atomic with one writer at a time; stopReason is handed over under stopReasonLock.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/device/probe_connection.h"
#include "core/device/record_writer.h"

namespace qv {

// The six readouts in the order the live state lists them.
enum ReadoutIndex : int { kVbusMv = 0, kVbusMa = 1, kCc1Mv = 2, kCc2Mv = 3, kCc1Ma = 4, kCc2Ma = 5 };

struct CalibrationRatios {
  // CalVbusVolRatio, CalVbusCurrRatio, CalCC1VolRatio, CalCC2VolRatio, CalCC1CurrRatio, CalCC2CurrRatio in
  // millionths, indexed like ReadoutIndex.
  std::array<int32_t, 6> ratio{1000000, 1000000, 1000000, 1000000, 1000000, 1000000};
};

// value * ratio / 1,000,000 in single precision, truncated; a ratio of exactly 1000000 changes nothing.
int32_t Calibrate(int32_t value, int32_t ratio);

enum class StopCause { kNone, kRequested, kFileLimit, kIndexLimit, kWriteFailed, kOpenFailed };

}  // namespace qv

class CCaptureThread {
 public:
  CCaptureThread(CProbeConnection& connection, CRecordWriter& writer);
  ~CCaptureThread();  // requests exit and waits
  CCaptureThread(const CCaptureThread&) = delete;
  CCaptureThread& operator=(const CCaptureThread&) = delete;

  void Start();
  // Sets exit requested (a running capture is finished first) and waits until the thread has ended.
  void Shutdown();
  void RequestStop();
  // Wakes the thread early from its idle wait (after a flag change).
  void Wake();

  void SetCalibration(const qv::CalibrationRatios& ratios);
  int idleWaitMs = 1000;  // how long the thread rests while no probe is connected
  // Called on the capture thread when VBUS appears or disappears, with the calibrated VBUS, CC1 and CC2
  // voltages in mV. Set before Start.
  std::function<void(bool present, int32_t vbusMv, int32_t cc1Mv, int32_t cc2Mv)> onVbusChanged;

  // Flags shared with the UI thread.
  std::atomic<bool> threadRunning{false};
  std::atomic<bool> exitRequested{false};
  std::atomic<bool> capturing{false};
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> stoppedNotice{false};
  std::atomic<bool> stoppedWithData{false};
  std::atomic<bool> restart{false};

  // Live readouts (written here, read by the UI thread).
  std::array<std::atomic<int32_t>, 6> calibrated{};
  std::array<std::atomic<int32_t>, 6> uncalibrated{};
  std::array<int32_t, 6> CalibratedReadouts() const;    // a copy of `calibrated` for the UI thread
  std::atomic<uint64_t> currentTime{0};                 // extended time of the newest sample, µs
  std::atomic<uint64_t> firstSampleTime{~uint64_t{0}};  // of the current record file; all ones until then
  std::atomic<uint64_t> bytesRead{0};
  std::atomic<uint32_t> stopCount{0};  // stops handled so far

  // Why the last capture ended, and a text for the user when it was a failure. Valid once capturing is
  // seen false after a stop.
  qv::StopCause LastStopCause() const;
  std::string LastStopReason() const;

  // Live readouts from the bytes of one read (whole frames only); public for the benchmark and tests.
  void ComputeReadouts(const uint8_t* data, size_t size);
  // The live clock restarts with each record file.
  void ResetLiveClock() { firstSampleTime.store(~uint64_t{0}); }

 private:
  void Run();
  void HandleStop();
  void Record(const uint8_t* data, size_t size);
  void SetStop(qv::StopCause cause, const std::string& reason);

  CProbeConnection& connection;
  CRecordWriter& writer;
  std::thread worker;

  std::array<std::atomic<int32_t>, 6> calibration{};  // ratios, written by the UI thread

  // Capture thread only.
  uint32_t lastRaw = 0;
  uint64_t wrapOffset = 0;
  bool haveClock = false;
  bool vbusPresent = false;

  mutable std::mutex stopReasonLock;
  qv::StopCause pendingCause = qv::StopCause::kNone;  // set with stopRequested by the thread itself
  std::string pendingReason;
  qv::StopCause lastCause = qv::StopCause::kNone;
  std::string lastReason;

  std::mutex wakeLock;
  std::condition_variable wake;
};

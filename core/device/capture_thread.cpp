/*
 * Runs the capture worker loop and turns probe bytes into the record file and the live readouts.
 * Run loops until exit. It handles a pending stop, rests on the condition variable while no probe
 * is connected, and otherwise reads a block. Each block is recorded while a capture runs and is
 * always scanned for readouts. Stops go through SetStop, where the first cause wins, then
 * HandleStop, which finishes the file and publishes the cause before clearing capturing. The UI
 * thread therefore sees stoppedWithData and the stop reason before it sees capturing clear.
 */
#include "core/device/capture_thread.h"

#include <chrono>
#include <memory>
#include <new>

#include "core/device/probe_protocol.h"

namespace qv {

int32_t Calibrate(int32_t value, int32_t ratio) {
  // Example: value 500 with ratio 1002000 gives 501, truncated toward zero.
  if (ratio == 1000000) return value;
  return static_cast<int32_t>(static_cast<float>(value) * static_cast<float>(ratio) / 1000000.0f);
}

}  // namespace qv

using namespace qv;

CCaptureThread::CCaptureThread(CProbeConnection& c, CRecordWriter& w) : connection(c), writer(w) {
  for (auto& v : calibrated) v.store(0);
  for (auto& v : uncalibrated) v.store(0);
  // Empty ratios are all 1000000, so readouts start uncalibrated.
  SetCalibration({});
}

void CCaptureThread::SetCalibration(const CalibrationRatios& ratios) {
  for (size_t i = 0; i < calibration.size(); ++i)
    calibration[i].store(ratios.ratio[i], std::memory_order_relaxed);
}

CCaptureThread::~CCaptureThread() { Shutdown(); }

void CCaptureThread::Start() {
  if (worker.joinable()) return;
  exitRequested.store(false);
  // Set before the thread exists, so the UI sees it running as soon as Start returns.
  threadRunning.store(true);
  worker = std::thread([this] { Run(); });
}

void CCaptureThread::Shutdown() {
  // Does nothing once joined, so the destructor after Close is harmless.
  if (!worker.joinable()) return;
  exitRequested.store(true);
  Wake();
  worker.join();
}

void CCaptureThread::RequestStop() {
  stopRequested.store(true);
  Wake();
}

void CCaptureThread::Wake() {
  // Notifies under wakeLock, so a waiter between its predicate check and its wait cannot miss the
  // wake.
  std::lock_guard<std::mutex> guard(wakeLock);
  wake.notify_all();
}

StopCause CCaptureThread::LastStopCause() const {
  std::lock_guard<std::mutex> guard(stopReasonLock);
  return lastCause;
}

std::array<int32_t, 6> CCaptureThread::CalibratedReadouts() const {
  std::array<int32_t, 6> values{};
  for (size_t i = 0; i < values.size(); ++i) values[i] = calibrated[i].load();
  return values;
}

std::string CCaptureThread::LastStopReason() const {
  std::lock_guard<std::mutex> guard(stopReasonLock);
  return lastReason;
}

void CCaptureThread::SetStop(StopCause cause, const std::string& reason) {
  {
    std::lock_guard<std::mutex> guard(stopReasonLock);
    // Only the first cause since the last handled stop is kept; later write or limit failures
    // before HandleStop are dropped.
    if (pendingCause == StopCause::kNone) {
      pendingCause = cause;
      pendingReason = reason;
    }
  }
  stopRequested.store(true);
}

void CCaptureThread::HandleStop() {
  bool hadFile = writer.IsOpen();
  // Measured before FinishCapture, which may change the writer's state.
  bool withData = hadFile && writer.captureBytes.load() > 0;
  bool removedEmpty = false;
  bool finished = !hadFile || writer.FinishCapture(removedEmpty);
  {
    std::lock_guard<std::mutex> guard(stopReasonLock);
    // A stop with no recorded cause came from RequestStop and counts as kRequested.
    lastCause = pendingCause == StopCause::kNone ? StopCause::kRequested : pendingCause;
    lastReason = pendingReason;
    if (!finished && lastReason.empty()) lastReason = writer.LastError();
    pendingCause = StopCause::kNone;
    pendingReason.clear();
  }
  if (withData) stoppedWithData.store(true);
  // Capturing is cleared only once the file is finished, so that a Run seeing it clear owns the writer.
  stopRequested.store(false);
  capturing.store(false);
  stopCount.fetch_add(1);
  stoppedNotice.store(true);
}

void CCaptureThread::Record(const uint8_t* data, size_t size) {
  if (writer.IsOpen() && !writer.Write(data, size)) {
    SetStop(StopCause::kWriteFailed, writer.LastError());
    return;
  }
  // Limits are checked after each block is written; a write failure returns first, so a failed
  // file is not rotated.
  switch (writer.CheckLimits()) {
    case RotationResult::kContinue:
    case RotationResult::kRotated:
      break;
    case RotationResult::kStopAtLimit:
      SetStop(StopCause::kFileLimit, {});
      break;
    case RotationResult::kStopAtLastIndex:
      SetStop(StopCause::kIndexLimit, {});
      break;
    case RotationResult::kOpenFailed:
      SetStop(StopCause::kOpenFailed, writer.LastError());
      break;
  }
}

void CCaptureThread::ComputeReadouts(const uint8_t* data, size_t size) {
  // Only whole 64-byte frames are read; a trailing partial frame is ignored. At most 3 samples of
  // 16 bytes each start at offset 2, ending by byte 50.
  for (size_t off = 0; off + 64 <= size; off += 64) {
    const uint8_t* frame = data + off;
    uint16_t header = ReadU16(frame);
    // Frames whose header lacks bit 0x2000, or equals 0xFFF0, hold no samples to read.
    if ((header & 0x2000) == 0 || header == 0xFFF0) continue;
    int count = header & 0x0F;
    if (count > 3) count = 3;
    for (int k = 0; k < count; ++k) {
      const uint8_t* s = frame + 2 + 16 * k;
      uint32_t raw = ReadU32(s);
      int32_t u[6];
      u[kVbusMv] = ReadU16(s + 4);
      u[kVbusMa] = RawCurrentToMa(static_cast<int16_t>(ReadU16(s + 6)));
      u[kCc1Mv] = ReadU16(s + 8);
      u[kCc1Ma] = RawCurrentToMa(static_cast<int16_t>(ReadU16(s + 10)));
      u[kCc2Mv] = ReadU16(s + 12);
      u[kCc2Ma] = RawCurrentToMa(static_cast<int16_t>(ReadU16(s + 14)));
      for (int i = 0; i < 6; ++i) {
        uncalibrated[i].store(u[i], std::memory_order_relaxed);
        calibrated[i].store(Calibrate(u[i], calibration[i].load(std::memory_order_relaxed)),
                            std::memory_order_relaxed);
      }
      // A raw value below the previous one counts as a 32-bit wrap: last 0xFFFFFFF0 then 0x10
      // gives 0x10 + 2^32.
      if (haveClock && raw < lastRaw) wrapOffset += uint64_t{1} << 32;
      lastRaw = raw;
      haveClock = true;
      uint64_t now = raw + wrapOffset;
      currentTime.store(now, std::memory_order_relaxed);
      uint64_t none = ~uint64_t{0};
      // Only succeeds while the value is still all ones, so it records the first sample after each
      // ResetLiveClock.
      firstSampleTime.compare_exchange_strong(none, now);

      // Presence is judged on the uncalibrated VBUS voltage, while the callback receives
      // calibrated values.
      bool present = u[kVbusMv] >= 1000;
      if (present != vbusPresent) {
        vbusPresent = present;
        if (onVbusChanged) {
          onVbusChanged(present, calibrated[kVbusMv].load(std::memory_order_relaxed),
                        calibrated[kCc1Mv].load(std::memory_order_relaxed),
                        calibrated[kCc2Mv].load(std::memory_order_relaxed));
        }
      }
    }
  }
}

void CCaptureThread::Run() {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kProbeReadSize]);
  if (buffer) {
    for (;;) {
      if (exitRequested.load()) {
        // With an exit pending and no capture, the loop ends; otherwise the capture is stopped in
        // this pass and the loop ends on the next one.
        if (!capturing.load()) break;
        stopRequested.store(true);  // finish the capture first; the exit follows
      }
      if (stopRequested.load()) HandleStop();
      if (!connection.IsConnected()) {
        std::unique_lock<std::mutex> lock(wakeLock);
        wake.wait_for(lock, std::chrono::milliseconds(idleWaitMs),
                      [this] { return exitRequested.load() || stopRequested.load(); });
        continue;
      }
      int n = connection.Read(buffer.get(), kProbeReadSize);
      if (n <= 0) continue;
      bytesRead.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
      // No block is recorded once a stop is pending, so nothing is written after the cause that
      // stopped the capture.
      if (capturing.load() && !stopRequested.load()) Record(buffer.get(), static_cast<size_t>(n));
      ComputeReadouts(buffer.get(), static_cast<size_t>(n));
    }
  }
  threadRunning.store(false);
  // Raised again on exit, including when the buffer could not be allocated, so Tick notices the
  // thread has ended.
  stoppedNotice.store(true);
}

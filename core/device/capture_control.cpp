/*
 * Builds a capture configuration from the application settings and carries out the UI-thread side
 * of each capture. Run prepares the writer and the document, then hands recording to the capture
 * thread by setting its flags. Stop and Clear only set flags that the thread acts on. Tick, driven
 * by a timer, polls the connection and consumes the thread's stop notice. It also decodes the
 * record file the writer is on into the document and enforces the full-list stop or rotation. The
 * thread is reached only through its atomics and methods, and the document store only under its
 * lock.
 */
#include "core/device/capture_control.h"

#include <mutex>

#include "core/device/capture_status_text.h"
#include "core/settings/app_settings.h"
#include "core/settings/capture_limits.h"
#include "core/util/strfmt.h"

namespace qv {

CaptureConfig CaptureConfigFromSettings(const AppSettings& s, const std::string& baseName,
                                        const std::string& externalName) {
  CaptureConfig c;
  c.record.folder = s.recordFileFolder;
  c.record.baseName = baseName;
  c.record.externalName = externalName;
  c.record.externalFolder = s.externalRecordFolder;
  c.record.multiFile = s.recordMultiCaptureFile;
  c.record.maxFileSizeMB = s.recordMaxFileSizeMB;
  // A zero or negative setting becomes 0, and ApplyRecordSettings then sends no interval to the
  // probe.
  c.sampleIntervalMs =
      s.recordVbusSamplingIntervalMS > 0 ? static_cast<uint32_t>(s.recordVbusSamplingIntervalMS) : 0;
  c.calibration.ratio[kVbusMv] = s.calVbusVolRatio;
  c.calibration.ratio[kVbusMa] = s.calVbusCurrRatio;
  c.calibration.ratio[kCc1Mv] = s.calCC1VolRatio;
  c.calibration.ratio[kCc2Mv] = s.calCC2VolRatio;
  c.calibration.ratio[kCc1Ma] = s.calCC1CurrRatio;
  c.calibration.ratio[kCc2Ma] = s.calCC2CurrRatio;
  c.limits = MakeStoreLimits(s);
  c.captureFullStop = s.recordCaptureFullStop;
  return c;
}

}  // namespace qv

using namespace qv;

// Members are built in declaration order, so the connection and writer exist before the thread
// that takes references to them.
CCaptureControl::CCaptureControl(ProbeLink& link, CPLDoc& d, std::unique_ptr<RecordFileIo> io)
    : connection(link), writer(std::move(io)), thread(connection, writer), doc(d) {
  // Every record file the writer opens, rotations included, restarts firstSampleTime, so the
  // status line's elapsed time counts from the current file.
  writer.onOpened = [this] { thread.ResetLiveClock(); };
}

// Close ends the thread, finishing any running capture, before the writer and connection members
// it uses are destroyed.
CCaptureControl::~CCaptureControl() { Close(); }

std::string CCaptureControl::SetConfig(const CaptureConfig& c) {
  config = c;
  thread.SetCalibration(c.calibration);
  return writer.Configure(c.record);
}

void CCaptureControl::Start() { thread.Start(); }

void CCaptureControl::ApplyRecordSettings(const AppSettings& s) {
  // The base and external names of the current capture are kept; of the fresh values only the
  // interval, limits and full-stop switch are taken over.
  const CaptureConfig fresh =
      CaptureConfigFromSettings(s, config.record.baseName, config.record.externalName);
  config.sampleIntervalMs = fresh.sampleIntervalMs;
  config.limits = fresh.limits;
  config.captureFullStop = fresh.captureFullStop;
  if (config.sampleIntervalMs != 0) connection.SetSampleInterval(config.sampleIntervalMs);
  std::lock_guard<std::recursive_mutex> lock(doc.store.Lock());
  doc.store.RefreshLimits(config.limits);
}

bool CCaptureControl::CaptureActive() const {
  return connection.IsConnected() && thread.threadRunning.load() && !thread.exitRequested.load() &&
         thread.capturing.load() && !thread.stopRequested.load();
}

bool CCaptureControl::Run(std::string& error) {
  error.clear();
  // False with an empty error means nothing was started (no thread, or a capture already runs), as
  // opposed to a file failure.
  if (!thread.threadRunning.load() || thread.capturing.load()) return false;
  doc.ClearDocument();
  // Rotation flags left over from the last capture are cleared so a full list can request rotation
  // again.
  writer.rotatedForFull.store(false);
  writer.rotateRequested.store(false);
  const ProbeIdentity& id = connection.Identity();
  writer.SetProbeIdentity(id.firmwareNumber, id.serialBytes);
  // Index 1 matches the file opened next, so FollowFileIndex leaves the document alone until the
  // writer moves to another index.
  shownIndex = 1;
  // On failure the document is already cleared but no thread flag has changed, so the thread stays
  // idle.
  if (!writer.OpenRecordFile(1)) {
    error = kRecordFileErrorText;
    return false;
  }
  doc.captureRunning = true;
  doc.StartCaptureFile(writer.RecordFilePath(1));
  thread.restart.store(false);
  thread.stopRequested.store(false);
  thread.stoppedWithData.store(false);
  // Set last, after the stop flags are cleared, because the thread records as soon as it sees
  // capturing set and no stop pending.
  thread.capturing.store(true);
  return true;
}

void CCaptureControl::Stop() {
  if (thread.threadRunning.load() && thread.capturing.load()) {
    // A plain stop: clearing restart keeps Tick from starting a new capture.
    thread.restart.store(false);
    thread.RequestStop();
  }
}

void CCaptureControl::Clear() {
  if (thread.capturing.load()) {
    // restart is set before the stop so that, once the thread has cleared capturing, Tick takes
    // the restart branch and asks for Run.
    thread.restart.store(true);
    thread.RequestStop();
  } else {
    doc.ClearDocument();
  }
}

void CCaptureControl::Close() {
  thread.Shutdown();
  connection.Disconnect();
}

// Called under the store lock; when the writer has rotated, the document restarts on the new file
// and drops the old file's content.
void CCaptureControl::FollowFileIndex() {
  int32_t index = writer.fileIndex.load();
  if (index == shownIndex) return;
  shownIndex = index;
  doc.ClearDocument();
  doc.StartCaptureFile(writer.RecordFilePath(index));
}

std::string CCaptureControl::CapturingStatusText() const {
  uint64_t first = thread.firstSampleTime.load();
  uint64_t now = thread.currentTime.load();
  // Zero until the first sample after a clock reset (all ones) or if the clock runs behind it;
  // first 1,000,000 and now 3,500,000 give 2,500,000.
  int64_t elapsed = (first == ~uint64_t{0} || now < first) ? 0 : static_cast<int64_t>(now - first);
  CaptureFill fill;
  fill.fileBytes = writer.captureBytes.load();
  fill.maxFileSizeMB = config.record.maxFileSizeMB;
  fill.packets = static_cast<uint64_t>(doc.store.PacketCount());
  fill.maxPackets = doc.store.Limits().maxPackets;
  fill.samples = static_cast<uint64_t>(doc.store.SampleCount());
  fill.maxSamples = doc.store.Limits().maxSamples;
  return qv::CapturingStatusText(
      formatTimeSpan ? formatTimeSpan(elapsed) : Format("%lld", static_cast<long long>(elapsed)), fill);
}

TickReport CCaptureControl::Tick() {
  TickReport r;
  bool wasConnected = connection.IsConnected();
  bool connected = connection.CheckConnection(config.sampleIntervalMs);
  // Compares the state before and after CheckConnection, so a change inside that call is reported
  // once.
  r.connectionChanged = wasConnected != connected;

  // exchange consumes the notice, so each handled stop is reported on exactly one tick.
  if (thread.stoppedNotice.exchange(false)) {
    r.redraw = true;
    r.stopped = true;
    StopCause cause = thread.LastStopCause();
    if (cause == StopCause::kWriteFailed || cause == StopCause::kOpenFailed ||
        !thread.LastStopReason().empty()) {
      r.failure = thread.LastStopReason();
    }
  }

  // Snapshot taken before any stop below, so the decode-stop message still belongs to this
  // capture.
  const bool recording = thread.capturing.load();
  if (recording) {
    {
      std::lock_guard<std::recursive_mutex> lock(doc.store.Lock());
      doc.store.RefreshLimits(config.limits);
      FollowFileIndex();
      doc.DecodeToEnd();
    }
    r.redraw = true;
    r.statusText = CapturingStatusText();
  } else if (thread.restart.load() && !thread.stopRequested.load()) {
    // A Clear stopped the capture: the next one starts now (with or without data, no final decode).
    thread.restart.store(false);
    thread.stoppedWithData.store(false);
    doc.captureRunning = false;
    r.runRequested = true;
  } else if (thread.stoppedWithData.load()) {
    {
      std::lock_guard<std::recursive_mutex> lock(doc.store.Lock());
      // Cleared under the store lock together with the final decode, which reads the rest of the
      // record file.
      thread.stoppedWithData.store(false);
      doc.store.RefreshLimits(config.limits);
      FollowFileIndex();
      doc.DecodeToEnd();
    }
    doc.captureRunning = false;
    r.redraw = true;
  } else {
    doc.captureRunning = false;
    r.statusText = ConnectionStatusText(connected);
  }

  // A lost probe always stops. With full-stop on, a full sample list wins over a full packet list.
  // Otherwise the writer is asked once to rotate, unless it has already rotated for a full list.
  if (thread.capturing.load() && !thread.stopRequested.load()) {
    if (!connected) {
      Stop();
    } else if (config.captureFullStop) {
      if (doc.store.SamplesFull()) {
        r.message = "VBUS Sample count full.";
        Stop();
      } else if (doc.store.PacketsFull()) {
        r.message = "PD messege count full.";
        Stop();
      }
    } else if (!writer.rotatedForFull.load() && (doc.store.SamplesFull() || doc.store.PacketsFull())) {
      writer.rotateRequested.store(true);
    }
  }
  // The memory limit (or memory running out) can end the decode during a capture: the record file goes on
  // growing, the list does not. Told once per decode; a file opened outside a capture told its own stop.
  const bool decodeStopped = doc.pass.StopKind() != qv::OpenNotice::Kind::None;
  if (recording && decodeStopped && !decodeStopTold && doc.NoteStop())
    r.decodeStop = doc.openNotice.text + ". Recording goes on into the record file.";
  // Tracks the previous tick, so the message fires only when the decode goes from running to
  // stopped; once the stop kind returns to None it can fire again.
  decodeStopTold = decodeStopped;
  return r;
}

#pragma once
// CCaptureControl: what the main window's one-second timer and its Run/Stop/Clear commands do with the
// probe, the capture thread and the record files, without a window, so the GUI and quorvane-cli drive the
// same code. It owns the connection, the record writer and the capture thread, and feeds the document the
// record files the thread writes.
//
// Threads: every method runs on the UI thread; CCaptureThread documents what the capture thread shares.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/capture/capture_store.h"
#include "core/capture/pl_doc.h"
#include "core/device/capture_thread.h"
#include "core/device/probe_connection.h"
#include "core/device/record_writer.h"

namespace qv {
struct AppSettings;

struct CaptureConfig {
  RecordConfig record;
  uint32_t sampleIntervalMs = 10;  // RecordVbusSamplingIntervalMS; 0 = not sent
  CalibrationRatios calibration;
  StoreLimits limits;
  bool captureFullStop = false;  // RecordCaptureFullStop
};

// The capture settings of the application; `baseName` is the record base name of this capture and
// `externalName` the name another program set (may be empty).
CaptureConfig CaptureConfigFromSettings(const AppSettings& settings, const std::string& baseName,
                                        const std::string& externalName = {});

inline constexpr char kRecordFileErrorText[] =
    "Creating a record file error. Please check the record file folder is writable and has enough disk "
    "space.";

struct TickReport {
  bool connectionChanged = false;
  bool redraw = false;        // views have new content or state
  bool runRequested = false;  // a Clear during a capture has stopped it: start the next one (Run)
  bool stopped = false;       // a capture ended since the last tick
  std::string statusText;     // the status line
  std::string message;        // a message box text (a full list stopped the capture)
  std::string failure;        // why the capture ended, when it ended on a failure
  std::string decodeStop;     // a message box text after `message`: the decode ended early (told once)
};

}  // namespace qv

class CCaptureControl {
 public:
  // `io` replaces the record file under the writer (tests); null means plain files.
  CCaptureControl(qv::ProbeLink& link, CPLDoc& doc, std::unique_ptr<qv::RecordFileIo> io = nullptr);
  ~CCaptureControl();
  CCaptureControl(const CCaptureControl&) = delete;
  CCaptureControl& operator=(const CCaptureControl&) = delete;

  // Not while a capture runs. Returns a note when a record name had to be made safe.
  std::string SetConfig(const qv::CaptureConfig& config);
  const qv::CaptureConfig& Config() const { return config; }
  // Record Settings confirmed (no capture active): the sampling interval goes to the probe when it is not 0,
  // and the limits and the full-stop switch take effect, the store's limits at once.
  void ApplyRecordSettings(const qv::AppSettings& settings);
  // Starts the capture thread (window creation).
  void Start();
  // New document, record file 1, capture file in the document, capturing. False with the text to show.
  bool Run(std::string& error);
  void Stop();
  // During a capture: stop and start a new one on a later tick; otherwise a new document.
  void Clear();
  // The timer step.
  qv::TickReport Tick();
  // Window close: a running capture is finished, then the thread ends.
  void Close();

  bool IsConnected() const { return connection.IsConnected(); }
  // Connected, thread running, no exit requested, capturing, no stop requested.
  bool CaptureActive() const;
  // "Capturing... %s" and the file size and list fill levels.
  std::string CapturingStatusText() const;

  // The time-span text of the status line (the list's time format); the caller supplies it.
  std::function<std::string(int64_t)> formatTimeSpan;

  CProbeConnection connection;
  CRecordWriter writer;
  CCaptureThread thread;

 private:
  void FollowFileIndex();

  CPLDoc& doc;
  qv::CaptureConfig config;
  int32_t shownIndex = 1;
  bool decodeStopTold = false;  // the decode's early end has been told; cleared when the decode goes on
};

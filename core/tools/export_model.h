#pragma once
// CExportModel: everything of the export dialog that does not draw — the settings with their defaults, the
// marker list, range resolution, the enable states of the controls, output naming, and the worker thread
// that writes the CSV table or the record-file cut while the dialog polls it.
//
// Threads: the dialog (UI thread) owns the model and every member; the worker thread it starts reads the
// document's store and the settings copied at the start, and shares with the UI thread only the atomics of
// the worker state (the UI writes abortRequested, the worker progress/running/failed/finished).
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/capture/pl_doc.h"
#include "core/tools/export_naming.h"
#include "core/tools/export_options.h"

namespace qv {

struct ExportMarker {
  int64_t time;  // display time
  int kind;      // 1 A, 2 B, 3 O, 4 X
};

// Enable state of every control of the dialog.
struct ExportControlStates {
  bool fromCaptureTop = false, fromPacketNumber = false, fromMarker = false;
  bool fromPacketEdit = false, fromMarkerList = false;
  bool toCaptureEnd = false, toPacketNumber = false, toMarker = false;
  bool toPacketEdit = false, toMarkerList = false;
  bool itemsPdMessages = false, itemsVoltageCurrent = false, itemsBoth = false;
  bool typeCsv = false, typePlc = false;
  bool visibleColumnsOnly = false;
  bool valueBoxes = false;  // the seven value check boxes
  bool fileButton = false, exportButton = false, abortButton = false;
};

// What the dialog does on a poll of the worker.
struct ExportTimerReport {
  std::string statusText;
  bool finished = false;  // the worker has ended: stop the timer
  bool closeDialog = false;
  std::string messageBox;  // "" for none
};

}  // namespace qv

class CExportModel {
 public:
  enum : int32_t { kFromCaptureTop = 0, kFromPacketNumber = 1, kFromMarker = 2 };
  enum : int32_t { kToCaptureEnd = 0, kToPacketNumber = 1, kToMarker = 2 };

  CExportModel() = default;
  CExportModel(const CExportModel&) = delete;
  CExportModel& operator=(const CExportModel&) = delete;
  // Requests an abort and waits for a running worker.
  ~CExportModel();

  // Before the dialog shows: the document, the default output path and the marker list; the messages' idle
  // times are filled as the list shows them.
  void Prepare(CPLDoc* doc, const qv::FileExistsFn& exists = qv::FileExists);
  // Dialog initialisation: default range, packet numbers, marker selection, export items; in automatic mode
  // the export starts at once when the range resolves.
  void InitDialog(bool automaticMode);

  // Resolves the From/To choice into rangeStart/rangeEnd. False (stored range unchanged) when invalid.
  bool ResolveRange();
  // Runs range resolution, then computes the enable states.
  qv::ExportControlStates UpdateControlStates();
  // A click on "CSV"/"PLC": the output path follows, then the type changes.
  void SetExportType(int32_t type);

  // "Export": resolves the range and starts the worker. False when the range is invalid, a worker runs or
  // there is no document.
  bool StartExport();
  // Starts the worker on the stored range as it stands (front ends that set the range themselves).
  bool StartWorker();
  // The CSV table's options as the dialog's fields say (what the worker writes with).
  qv::CsvExportOptions CsvOptions() const;
  // "Abort" and the close request.
  void RequestAbort();
  // The 1000 ms poll while an export is in progress.
  qv::ExportTimerReport OnTimer();
  // Waits for the worker to end (after an abort request, or to let it finish).
  void WaitForWorker();

  std::string MarkerText(size_t i) const;  // "Marker A (%s)" ... with the list's time format
  bool HasMessages() const;
  bool HasSamples() const;

  // The export settings, in the dialog's order.
  std::string outputPath;
  int32_t vbusVoltage = 1, vbusCurrent = 1, vbusWattage = 1, cc1Voltage = 1, cc1Current = 1, cc2Voltage = 1,
          cc2Current = 1;
  int32_t visibleColumnsOnly = 1;
  int32_t fromPacket = 0, toPacket = 0;
  int32_t fromMode = kFromCaptureTop;
  int32_t toMode = kToCaptureEnd;
  int32_t exportType = qv::kExportCsv;
  int32_t exportItems = qv::kItemsPdMessages;
  CPLDoc* document = nullptr;  // not owned
  int64_t rangeStart = 0, rangeEnd = 0;
  std::vector<qv::ExportMarker> markers;  // sorted by time
  bool automatic = false;
  // Worker state.
  std::atomic<bool> abortRequested{false};
  std::atomic<bool> workerRunning{false};
  std::atomic<bool> exportInProgress{false};
  std::atomic<bool> workerFinished{false};
  std::atomic<int32_t> progress{0};
  std::atomic<bool> failed{false};
  std::string statusText;

  // The selection of the two marker lists (-1 = none).
  int32_t fromMarkerIndex = -1, toMarkerIndex = -1;
  // From the application: the list's column table and the VBUS current direction.
  qv::ColumnTable columns = qv::GetDefaultColumnTable();
  bool reverseCurrent = false;
  std::shared_ptr<qv::CMessageSelection> messages;  // a script's filter and count; null: every message
  // Why the last export failed ("aborted" after an abort request); read once workerFinished is seen.
  std::string failureReason;

 private:
  void RunWorker(qv::CsvExportOptions csv, int32_t type, std::string out, std::string source);

  std::thread worker;
};

/*
 * Drives the export dialog. Prepare binds a document, picks a free output name and collects the
 * markers, and InitDialog sets the first range and items. UpdateControlStates derives the enabled
 * controls from the modes, type and store, while StartExport resolves the range and starts one
 * worker thread. The worker writes a CSV or record export into a partial file, renames it to the
 * output on success, and reports through atomic flags. OnTimer polls those flags on the UI thread,
 * joins the finished worker and turns the outcome into a status and message. Aborts travel through
 * abortRequested, which is handed to the writers.
 */
#include "core/tools/export_model.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "core/pd/idle_time.h"
#include "core/pd/pd_format.h"
#include "core/tools/export_csv.h"
#include "core/tools/export_record.h"
#include "core/util/strfmt.h"
#include "core/util/thread_start.h"

using qv::ExportControlStates;
using qv::ExportTimerReport;

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;
}

// The worker uses this object and its document, so it is asked to stop and joined before the
// members go away.
CExportModel::~CExportModel() {
  RequestAbort();
  WaitForWorker();
}

bool CExportModel::HasMessages() const { return document != nullptr && document->store.PacketCount() > 0; }
bool CExportModel::HasSamples() const { return document != nullptr && document->store.SampleCount() > 0; }

void CExportModel::Prepare(CPLDoc* doc, const qv::FileExistsFn& exists) {
  document = doc;
  markers.clear();
  if (doc == nullptr) return;
  CCaptureStore& store = doc->store;
  // A name another export is still writing is taken as well.
  outputPath = qv::DefaultExportPath(doc->RecordFilePath(), exportType, [&exists](const std::string& p) {
    return exists(p) || exists(p + ".part");
  });
  // The Idle Time column as the list shows it, whatever the list has appended so far.
  qv::FillIdleTimes(store);

  // Entered in the order A, B, O, X; each goes before the first entry that is not earlier, so at equal
  // times the one entered later stands first.
  auto enter = [this](int64_t time, int kind) {
    // Keeps the markers sorted by time. Example: A and B both at 5 are entered A first, then B is
    // inserted before A, giving B(5), A(5).
    auto at = std::find_if(markers.begin(), markers.end(),
                           [time](const qv::ExportMarker& m) { return m.time >= time; });
    markers.insert(at, qv::ExportMarker{time, kind});
  };
  {
    Guard guard(store.Lock());
    if (store.MarkerA() != nullptr) enter(store.DisplayTime(store.MarkerA()->time), 1);
    if (store.MarkerB() != nullptr) enter(store.DisplayTime(store.MarkerB()->time), 2);
  }
  uint64_t o = 0, x = 0;
  // Markers O and X come only from the document's callback, and only when it reports success;
  // their raw values are taken as display times.
  if (doc->graphMarkers && doc->graphMarkers(o, x)) {
    enter(static_cast<int64_t>(o), 3);
    enter(static_cast<int64_t>(x), 4);
  }
}

std::string CExportModel::MarkerText(size_t i) const {
  if (i >= markers.size()) return std::string();
  static const char* const kFormats[] = {"Marker A (%s)", "Marker B (%s)", "Marker O (%s)", "Marker X (%s)"};
  // The clamp keeps any kind outside 1..4 inside the format table.
  int kind = std::clamp(markers[i].kind, 1, 4);
  return qv::Format(kFormats[kind - 1], qv::FormatTimeSpan(markers[i].time).c_str());
}

// The initial range spans the first to the last item of the samples and messages together. In
// automatic mode the export starts at once when the range resolves.
void CExportModel::InitDialog(bool automaticMode) {
  automatic = automaticMode;
  if (document != nullptr) {
    CCaptureStore& store = document->store;
    Guard guard(store.Lock());
    bool haveRange = false;
    if (store.SampleCount() > 0) {
      rangeStart = store.DisplayTime(store.Samples().front().time);
      rangeEnd = store.DisplayTime(store.Samples().back().time);
      haveRange = true;
    }
    if (store.PacketCount() > 0) {
      const CCCPacket* first = store.PacketAt(0);
      const CCCPacket* last = store.PacketAt(store.PacketCount() - 1);
      fromPacket = first->index;
      toPacket = last->index;
      int64_t a = store.DisplayTime(first->time), b = store.DisplayTime(last->time);
      rangeStart = haveRange ? std::min(rangeStart, a) : a;
      rangeEnd = haveRange ? std::max(rangeEnd, b) : b;
    }
  }
  fromMarkerIndex = markers.empty() ? -1 : 0;
  toMarkerIndex = markers.empty() ? -1 : static_cast<int32_t>(markers.size()) - 1;
  // Automatic mode exports both samples and messages; otherwise PD messages are preferred whenever
  // the store holds any.
  exportItems =
      HasMessages() ? (automatic ? qv::kItemsBoth : qv::kItemsPdMessages) : qv::kItemsVoltageCurrent;
  UpdateControlStates();
  if (automatic && ResolveRange()) StartExport();
}

// Turns the from and to modes into display times under the store's lock. It fails when a mode has
// nothing to point at or the end comes before the start, and in that case rangeStart and rangeEnd
// keep their previous values.
bool CExportModel::ResolveRange() {
  if (document == nullptr) return false;
  const CCaptureStore& store = document->store;
  Guard guard(store.Lock());
  const int64_t samples = store.SampleCount();
  const int64_t messages = store.PacketCount();
  auto markerTime = [this](int32_t i, int64_t& t) {
    if (i < 0 || static_cast<size_t>(i) >= markers.size()) return false;
    t = markers[static_cast<size_t>(i)].time;
    return true;
  };

  int64_t start = 0, end = 0;
  switch (fromMode) {
    case kFromCaptureTop:
      if (samples == 0) return false;
      start = store.DisplayTime(store.Samples().front().time);
      if (messages > 0) start = std::min(start, store.DisplayTime(store.PacketAt(0)->time));
      break;
    case kFromPacketNumber: {
      const CCCPacket* p = messages > 0 && fromPacket >= 0 ? store.PacketAt(fromPacket) : nullptr;
      if (p == nullptr) return false;
      start = store.DisplayTime(p->time);
      break;
    }
    case kFromMarker:
      if (!markerTime(fromMarkerIndex, start)) return false;
      break;
    default:
      return false;
  }
  switch (toMode) {
    case kToCaptureEnd:
      if (samples == 0) return false;
      end = store.DisplayTime(store.Samples().back().time);
      if (messages > 0) end = std::max(end, store.DisplayTime(store.PacketAt(messages - 1)->time));
      break;
    case kToPacketNumber: {
      if (messages == 0) return false;
      // A number past the last message is clamped and the clamped value is kept in toPacket.
      if (toPacket >= messages) toPacket = static_cast<int32_t>(messages - 1);
      const CCCPacket* p = toPacket >= 0 ? store.PacketAt(toPacket) : nullptr;
      if (p == nullptr) return false;
      end = store.DisplayTime(p->time);
      break;
    }
    case kToMarker:
      if (!markerTime(toMarkerIndex, end)) return false;
      break;
    default:
      return false;
  }
  if (end < start) return false;
  rangeStart = start;
  rangeEnd = end;
  return true;
}

// ResolveRange runs even during an export, so a clamped toPacket and the range are always current.
// While a worker runs, only the abort button is enabled.
ExportControlStates CExportModel::UpdateControlStates() {
  const bool rangeOk = ResolveRange();
  ExportControlStates s;
  if (exportInProgress.load()) {
    s.abortButton = true;
    return s;
  }
  const bool messages = HasMessages();
  s.fileButton = true;
  s.fromCaptureTop = s.toCaptureEnd = true;
  s.fromMarker = s.toMarker = true;
  s.typeCsv = s.typePlc = true;
  s.fromPacketNumber = s.toPacketNumber = messages;
  if (exportType == qv::kExportCsv) {
    s.itemsVoltageCurrent = true;
    s.itemsPdMessages = s.itemsBoth = messages;
    s.valueBoxes = exportItems == qv::kItemsVoltageCurrent || exportItems == qv::kItemsBoth;
    s.visibleColumnsOnly = messages && (exportItems == qv::kItemsPdMessages || exportItems == qv::kItemsBoth);
  }
  s.fromPacketEdit = fromMode == kFromPacketNumber && messages;
  s.toPacketEdit = toMode == kToPacketNumber && messages;
  s.fromMarkerList = fromMode == kFromMarker;
  s.toMarkerList = toMode == kToMarker;
  s.exportButton = !outputPath.empty() && rangeOk;  // a running worker has returned above
  return s;
}

void CExportModel::SetExportType(int32_t type) {
  // The extension is switched using the new type before that type is stored.
  outputPath = qv::SwitchExportExtension(outputPath, type);
  exportType = type;
}

bool CExportModel::StartExport() {
  // One export at a time until its outcome is reported: the worker ends before the timer collects it.
  if (document == nullptr || exportInProgress.load() || !ResolveRange()) return false;
  return StartWorker();
}

// A snapshot taken on the UI thread: the worker gets it by value, so edits in the dialog during an
// export do not reach the running writer.
qv::CsvExportOptions CExportModel::CsvOptions() const {
  qv::CsvExportOptions csv;
  csv.items = exportItems;
  csv.values = {vbusVoltage != 0, vbusCurrent != 0, vbusWattage != 0, cc1Voltage != 0,
                cc1Current != 0,  cc2Voltage != 0,  cc2Current != 0};
  csv.visibleOnly = visibleColumnsOnly != 0;
  csv.columns = columns;
  csv.reverseCurrent = reverseCurrent;
  csv.rangeStart = rangeStart;
  csv.rangeEnd = rangeEnd;
  csv.messages = messages;
  return csv;
}

bool CExportModel::StartWorker() {
  if (document == nullptr || exportInProgress.load() || outputPath.empty()) return false;
  WaitForWorker();  // the previous worker has ended; release its thread
  // Every flag is reset before the thread starts, so OnTimer cannot see a finish or failure left
  // over from the previous export.
  abortRequested = false;
  workerRunning = true;
  exportInProgress = true;
  workerFinished = false;
  failed = false;
  progress = 0;
  failureReason.clear();

  const qv::CsvExportOptions csv = CsvOptions();
  try {
    worker = qv::StartThread([this, csv, type = exportType, out = outputPath,
                              source = document->RecordFilePath()] { RunWorker(csv, type, out, source); });
  } catch (const std::system_error& e) {
    // Nothing was written: the export fails at once with the reason.
    workerRunning = false;
    exportInProgress = false;
    failed = true;
    failureReason = std::string("the export's worker thread could not start: ") + e.what();
    UpdateControlStates();
    return false;
  }
  UpdateControlStates();
  return true;
}

namespace {

// Every mention of the partial file in a writer's error names the output the user asked for.
std::string NameOutput(std::string error, const std::string& partial, const std::string& out) {
  // The search resumes after the inserted text, so an output name that contains the partial name
  // is not matched again.
  for (size_t at = error.find(partial); at != std::string::npos; at = error.find(partial, at + out.size()))
    error.replace(at, partial.size(), out);
  return error;
}

}  // namespace

// Runs on the worker thread. It writes to the partial path so a failed or aborted export never
// leaves a half-written file under the output name.
void CExportModel::RunWorker(qv::CsvExportOptions csv, int32_t type, std::string out, std::string source) {
  qv::ExportSignals sig{abortRequested, progress};
  std::string error;
  bool ok = false;
  const CCaptureStore& store = document->store;
  const std::string partial = qv::PartialExportPath(out);
  if (qv::IsSameFile(out, source) || qv::IsSameFile(partial, source)) {
    // Either writer would truncate the capture it is about to read.
    error = "the output is the record file being exported: " + out;
  } else {
    if (type == qv::kExportPlc)
      ok = qv::WriteRecordExport(store, source, partial, csv.rangeStart, csv.rangeEnd, sig, error);
    else
      ok = qv::WriteCsvExport(store, partial, csv, sig, error);
    std::error_code ec;
    if (ok) {
      // Only a complete file reaches the output name; a failed rename counts as a failed export.
      std::filesystem::rename(partial, out, ec);
      if (ec) {
        ok = false;
        error = "cannot write " + out + ": " + ec.message();
      }
    }
    if (!ok) {
      // Any failure removes whatever partial file was written, and the error text is rewritten to
      // name the output the user chose.
      std::filesystem::remove(partial, ec);
      error = NameOutput(error, partial, out);
    }
  }
  // failureReason and failed are set before the release store of workerFinished, so OnTimer's
  // acquire load sees them once it sees the finish.
  failureReason = ok ? std::string() : error;
  abortRequested = false;
  workerRunning = false;
  failed = !ok;
  workerFinished.store(true, std::memory_order_release);
}

void CExportModel::RequestAbort() {
  // An abort requested with no worker running is dropped, so it cannot cancel the next export.
  if (workerRunning.load()) abortRequested = true;
}

void CExportModel::WaitForWorker() {
  if (worker.joinable()) worker.join();
}

ExportTimerReport CExportModel::OnTimer() {
  ExportTimerReport r;
  statusText = qv::Format("Exporting... %d%%", progress.load());
  // Pairs with the worker's release store, which makes failed and failureReason visible here.
  if (workerFinished.load(std::memory_order_acquire)) {
    exportInProgress = false;
    workerFinished = false;
    // The worker has already returned, so this join only releases its thread.
    WaitForWorker();
    r.finished = true;
    if (automatic) {
      r.closeDialog = true;
    } else {
      statusText = "Export Completed.";
      UpdateControlStates();
      // A failure keeps the dialog open with a message box, while a success closes the dialog
      // after its message.
      if (failed.load()) {
        r.messageBox = "Export Aborted.";
        statusText.clear();
      } else {
        r.messageBox = "Export Completed.";
        r.closeDialog = true;
      }
    }
  }
  r.statusText = statusText;
  return r;
}

#pragma once
// CStitchModel: everything of the stitch dialog that does not draw — the base and stitch lists of a record
// file folder, the series rule and name filter, the contiguous selection, output naming, the control
// states, and the worker thread that joins the chosen files while the dialog (or the command line) polls it.
//
// Threads: the owner (UI thread) owns the model and every member; the worker reads the input and output
// paths copied at its start and shares with the owner only the atomics of the worker state (the owner
// writes abortRequested, the worker progress/workerRunning/failed/finished).
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/tools/export_naming.h"

namespace qv {

// The series index of a record file name (or path): the last nine characters must be an underscore, four
// decimal digits and ".plc" (any case); the digits are read as hexadecimal nibbles, so "_0012.plc" gives
// 0x12. -1 for anything else.
int ParseSeriesIndex(const std::string& name);
// The four digits as written, as a number ("_0012.plc" -> 12), from a series index.
int SeriesNumber(int seriesIndex);

struct StitchItem {
  std::string name;  // shown
  std::string path;  // folder + name
};

struct StitchControlStates {
  bool startButton = false;
  bool folderButton = false;
  bool lists = false;
};

// What the owner does on a poll of the worker.
struct StitchTimerReport {
  std::string statusText;
  bool finished = false;     // the worker has ended: stop the timer
  bool waitCursor = false;   // show the wait cursor (until the worker has finished)
  bool closeDialog = false;  // after the "Completed" box
  std::string messageBox;    // "" for none
};

// Shared by the thread that starts a stitch and the copy: the starter sets the abort request, the copy
// reports its progress in percent.
struct StitchSignals {
  std::atomic<bool>& abortRequested;
  std::atomic<int32_t>& progress;
};

constexpr size_t kStitchBufferSize = 1 << 20;

// Joins `inputs` into `output` byte for byte, in order, in chunks of at most 1 MiB: copied inside the kernel
// where the system can, else through one 1 MiB buffer (always, without `kernelCopy`). Inputs are only ever
// opened for reading; an output that is one of the inputs (also through a link or "..") is refused, and an
// existing output is refused unless `replaceExisting`. The bytes go to "OUTPUT.part" (PartialExportPath),
// renamed to `output` only when complete. False (with `error`) on any failure or an abort; the partial file
// is removed then.
bool StitchFiles(const std::vector<std::string>& inputs, const std::string& output, bool replaceExisting,
                 StitchSignals shared, std::string& error, bool kernelCopy = true);

}  // namespace qv

class CStitchModel {
 public:
  CStitchModel() = default;
  CStitchModel(const CStitchModel&) = delete;
  CStitchModel& operator=(const CStitchModel&) = delete;
  // Requests an abort and waits for a running worker.
  ~CStitchModel();

  // Dialog opening: the current document's record file is the base to preselect; fills the base list.
  void Open();
  // Clears the output path, empties both lists, lists the folder's series files and selects the previous
  // base (or the first item), then runs the base selection change.
  void FillBaseList();
  // Base list selection change (-1: none).
  void SelectBase(int index);
  // Lists the files that can follow the base; selects the first only.
  void FillStitchList();
  // Stitch list selection change of the item under the caret: keeps the selection the first k files, then
  // computes the output path.
  void SetStitchSelected(int index, bool selected);
  // A folder chosen with "Select Record File Folder".
  void SetFolder(const std::string& newFolder);
  void ComputeOutputPath();
  qv::StitchControlStates ControlStates() const;

  // The base file, then the selected stitch files in list order.
  std::vector<std::string> SelectedInputs() const;

  // "Start Stitching": false (nothing started) while a worker runs or without an output path.
  bool StartStitching();
  // "Cancel" and the close request.
  void RequestAbort();
  // The 1000 ms poll while stitching is in progress.
  qv::StitchTimerReport OnTimer();
  void WaitForWorker();

  std::vector<qv::StitchItem> baseItems;  // sorted by name
  int baseSelection = -1;
  std::vector<qv::StitchItem> stitchItems;  // sorted by name
  std::vector<bool> stitchSelected;
  std::string outputPath;
  std::string folder;  // from RecordFileFolder; not written back
  // Worker state.
  std::atomic<bool> abortRequested{false};
  std::atomic<bool> workerRunning{false};
  std::atomic<bool> failed{false};
  std::atomic<bool> finished{false};
  std::atomic<bool> stitchingInProgress{false};
  std::atomic<int32_t> progress{0};
  std::string basePath;
  bool showAllBase = false;  // the hidden "Show all files" boxes: they stay off in the dialog
  bool showAllStitch = false;
  std::string statusText;
  std::string currentDocumentPath;

  // The command line's --force: an existing output may be replaced. The dialog never replaces a file.
  bool replaceExisting = false;
  // Why the last stitch failed; read once `finished` has been seen.
  std::string failureReason;
  qv::FileExistsFn exists = qv::FileExists;

 private:
  std::thread worker;
};

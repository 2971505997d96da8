/*
 * Drives the stitch dialog. It lists a folder's record files, picks a base file and the later
 * files of its numbered series, derives a free output name, and runs StitchFiles on a worker
 * thread. Refilling runs downward: FillBaseList picks the base, SelectBase fills the stitch list,
 * and each change of the stitch selection recomputes outputPath, which enables Start. The worker
 * shares only atomics and failureReason with the UI thread; OnTimer polls its progress and, once
 * finished is set, joins it and reports the outcome.
 */
#include "core/tools/stitch_model.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/capture/record_names.h"
#include "core/device/record_writer.h"
#include "core/util/strfmt.h"
#include "core/util/thread_start.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr size_t kSeriesTail = 9;  // "_NNNN.plc"

// Case-insensitive order, with the shorter name first on a common prefix; names equal but for case
// fall back to the case-sensitive order, so the sort is strict. Example: "a_0002.plc" sorts before
// "B_0001.plc".
bool LessNoCase(const StitchItem& a, const StitchItem& b) {
  const size_t n = std::min(a.name.size(), b.name.size());
  for (size_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a.name[i]));
    const int y = std::tolower(static_cast<unsigned char>(b.name[i]));
    if (x != y) return x < y;
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

std::string Join(const std::string& folder, const std::string& name) {
  return (fs::path(folder) / name).lexically_normal().string();
}

std::string WithoutSeriesTail(const std::string& path) {
  // A path shorter than the tail gives an empty stem.
  return path.size() < kSeriesTail ? std::string() : path.substr(0, path.size() - kSeriesTail);
}

// Every record file of the folder (by its extension, any case), sorted as the list boxes sort.
std::vector<StitchItem> RecordFilesOf(const std::string& folder) {
  std::vector<StitchItem> items;
  std::error_code ec;
  fs::directory_iterator it(fs::path(folder), ec);
  // A folder that cannot be read gives an empty list; an error part way keeps the files found so
  // far.
  if (ec) return items;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    std::error_code dirEc;
    // Only regular files: reading a FIFO named like a record file would block the stitch.
    if (name == "." || name == ".." || !it->is_regular_file(dirEc) || !HasRecordExtension(name)) continue;
    items.push_back({name, Join(folder, name)});
  }
  std::sort(items.begin(), items.end(), LessNoCase);
  return items;
}

}  // namespace

int ParseSeriesIndex(const std::string& name) {
  if (name.size() < kSeriesTail) return -1;
  const size_t at = name.size() - kSeriesTail;
  if (!IsSeriesNumberAt(name, at) || !HasRecordExtension(name)) return -1;
  int index = 0;
  // Each of the four characters becomes one 4-bit digit: "_0012.plc" gives 0x12 = 18. SeriesNumber
  // turns that into the decimal 12, and ComputeOutputPath's %04X writes "0012" back.
  for (size_t i = at + 1; i <= at + 4; ++i) index = index * 16 + (name[i] - '0');
  return index;
}

int SeriesNumber(int seriesIndex) {
  int n = 0;
  // Reads the four 4-bit digits, highest first, as decimal digits: 0x0123 gives 123.
  for (int shift = 12; shift >= 0; shift -= 4) n = n * 10 + ((seriesIndex >> shift) & 0xF);
  return n;
}

}  // namespace qv

using qv::StitchItem;

// A running worker is asked to stop and joined before the members it writes go away.
CStitchModel::~CStitchModel() {
  RequestAbort();
  WaitForWorker();
}

void CStitchModel::Open() {
  if (!currentDocumentPath.empty())
    basePath = std::filesystem::path(currentDocumentPath).lexically_normal().string();
  FillBaseList();
}

void CStitchModel::FillBaseList() {
  outputPath.clear();
  baseItems.clear();
  stitchItems.clear();
  stitchSelected.clear();
  baseSelection = -1;
  for (StitchItem& item : qv::RecordFilesOf(folder)) {
    // Unless showAllBase is set, only names ending in a series number are offered as bases.
    if (showAllBase || qv::ParseSeriesIndex(item.name) != -1) baseItems.push_back(std::move(item));
  }
  for (size_t i = 0; i < baseItems.size(); ++i) {
    if (baseItems[i].path == basePath) baseSelection = static_cast<int>(i);
  }
  // The base kept from before is selected again while still listed; otherwise the first file is.
  if (baseSelection < 0 && !baseItems.empty()) baseSelection = 0;
  SelectBase(baseSelection);
}

void CStitchModel::SelectBase(int index) {
  outputPath.clear();
  if (index < 0 || index >= static_cast<int>(baseItems.size())) {
    baseSelection = -1;
    stitchItems.clear();
    stitchSelected.clear();
    return;
  }
  baseSelection = index;
  basePath = baseItems[static_cast<size_t>(index)].path;
  FillStitchList();
}

void CStitchModel::FillStitchList() {
  stitchItems.clear();
  stitchSelected.clear();
  // ParseSeriesIndex reads only the tail, so the full path works as well as the name.
  const int baseIndex = qv::ParseSeriesIndex(basePath);
  // A base outside any series has no followers, unless showAllStitch lists every other record
  // file.
  if (baseIndex == -1 && !showAllStitch) {
    ComputeOutputPath();
    return;
  }
  const std::string stem = qv::WithoutSeriesTail(basePath);
  for (StitchItem& item : qv::RecordFilesOf(folder)) {
    if (item.path == basePath) continue;
    // Followers share the base's path before the tail and have a higher number: base X_0003.plc
    // takes X_0004.plc and X_0010.plc, but not X_0002.plc or Y_0004.plc.
    if (showAllStitch ||
        (qv::WithoutSeriesTail(item.path) == stem && qv::ParseSeriesIndex(item.name) > baseIndex))
      stitchItems.push_back(std::move(item));
  }
  stitchSelected.assign(stitchItems.size(), false);
  // The first follower is selected by default.
  if (!stitchItems.empty()) SetStitchSelected(0, true);
  ComputeOutputPath();
}

void CStitchModel::SetStitchSelected(int index, bool selected) {
  if (index >= 0 && index < static_cast<int>(stitchItems.size())) {
    const auto at = static_cast<size_t>(index);
    if (selected) {
      // Selecting an entry also selects every entry above it, and clearing one clears every entry
      // below it. The selection therefore stays a prefix of the list, and the inputs follow the
      // list order without gaps.
      for (size_t i = 0; i <= at; ++i) stitchSelected[i] = true;
    } else {
      for (size_t i = at; i < stitchSelected.size(); ++i) stitchSelected[i] = false;
    }
  }
  ComputeOutputPath();
}

void CStitchModel::SetFolder(const std::string& newFolder) {
  folder = newFolder;
  outputPath.clear();
  FillBaseList();
}

void CStitchModel::ComputeOutputPath() {
  outputPath.clear();
  if (baseSelection < 0) return;
  int last = -1;
  for (size_t i = 0; i < stitchSelected.size(); ++i) {
    if (stitchSelected[i]) last = static_cast<int>(i);
  }
  if (last < 0) return;
  // The name joins the base without its 4-character extension and the last selected file's index
  // in four hex digits: Cap_0001.plc up to Cap_0003.plc gives Stitched_Cap_0001-0003.plc, then "
  // (1)" through " (9999)" while exists() reports the name taken; beyond that there is no output
  // and Start stays off.
  std::string baseName = baseItems[static_cast<size_t>(baseSelection)].name;
  if (qv::HasRecordExtension(baseName)) baseName.resize(baseName.size() - 4);
  const int index = qv::ParseSeriesIndex(stitchItems[static_cast<size_t>(last)].name);
  // An index below 2, including -1 for a file outside any series, yields no output name.
  if (index < 2) return;
  const std::string stem = qv::Join(folder, "Stitched_" + baseName + qv::Format("-%04X", index));
  std::string candidate = stem + qv::kRecordExtension;
  for (int n = 1; exists(candidate); ++n) {
    if (n > 9999) return;
    candidate = stem + qv::Format(" (%d)", n) + qv::kRecordExtension;
  }
  outputPath = candidate;
}

qv::StitchControlStates CStitchModel::ControlStates() const {
  qv::StitchControlStates s;
  const bool busy = stitchingInProgress.load();
  s.startButton = !outputPath.empty() && !busy;
  s.folderButton = !busy;
  s.lists = !busy;
  return s;
}

std::vector<std::string> CStitchModel::SelectedInputs() const {
  std::vector<std::string> inputs;
  if (baseSelection < 0) return inputs;
  inputs.push_back(basePath);
  for (size_t i = 0; i < stitchItems.size(); ++i) {
    if (stitchSelected[i]) inputs.push_back(stitchItems[i].path);
  }
  return inputs;
}

bool CStitchModel::StartStitching() {
  if (workerRunning.load() || stitchingInProgress.load() || outputPath.empty()) return false;
  WaitForWorker();  // the previous worker has ended; release its thread
  // Every shared flag is reset before the thread starts, since the worker reads abortRequested and
  // writes progress from its first step.
  abortRequested = false;
  workerRunning = true;
  stitchingInProgress = true;
  finished = false;
  failed = false;
  progress = 0;
  failureReason.clear();
  try {
    // The lambda holds copies of the inputs, the output path and the replace switch, so dialog
    // changes during the stitch do not reach the worker.
    worker = qv::StartThread([this, inputs = SelectedInputs(), out = outputPath, replace = replaceExisting] {
      std::string error;
      const bool ok =
          qv::StitchFiles(inputs, out, replace, qv::StitchSignals{abortRequested, progress}, error);
      failureReason = error;  // read by the owner only after it sees `finished`
      abortRequested = false;
      // workerRunning drops before finished is set, but stitchingInProgress stays set until
      // OnTimer takes finished, so StartStitching refuses until then.
      workerRunning = false;
      failed = !ok;
      // The release pairs with OnTimer's acquire load, making failureReason and failed visible
      // before the owner reads them.
      finished.store(true, std::memory_order_release);
    });
  } catch (const std::system_error& e) {
    // When the thread cannot be created, the model is left idle and failed, with the reason kept.
    workerRunning = false;
    stitchingInProgress = false;
    failed = true;
    failureReason = std::string("the stitch's worker thread could not start: ") + e.what();
    return false;
  }
  return true;
}

void CStitchModel::RequestAbort() {
  // Ignored when no worker runs.
  if (workerRunning.load()) abortRequested = true;
}

void CStitchModel::WaitForWorker() {
  if (worker.joinable()) worker.join();
}

qv::StitchTimerReport CStitchModel::OnTimer() {
  qv::StitchTimerReport r;
  if (!stitchingInProgress.load()) {
    // When idle, the report carries only the last status text.
    r.statusText = statusText;
    return r;
  }
  statusText = qv::Format("Stitching... %d%%", progress.load());
  r.waitCursor = true;
  if (finished.load(std::memory_order_acquire)) {
    WaitForWorker();
    stitchingInProgress = false;
    finished = false;
    r.finished = true;
    r.waitCursor = false;
    statusText = "Stitch Files Completed.";
    // On failure the status line is cleared and the dialog stays open; on success the dialog
    // closes.
    if (failed.load()) {
      r.messageBox = "Stitch Files Aborted.";
      statusText.clear();
    } else {
      r.messageBox = "Stitch Files Completed.";
      r.closeDialog = true;
    }
  }
  r.statusText = statusText;
  return r;
}

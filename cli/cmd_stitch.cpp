// quorvane-cli stitch: joins a series of record files (Name_0001.plc, Name_0002.plc, ...) into one, with the
// stitch dialog's lists, selection, naming and worker.
#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_options.h"
#include "core/capture/record_file_check.h"
#include "core/capture/record_names.h"
#include "core/tools/stitch_model.h"
#include "core/util/strfmt.h"

namespace qv::cli {

namespace {

// The usage line is shown in the command table and also in the error printed when no base file is
// given.
const char kUsage[] =
    "stitch BASE_0001.plc [--through N] [-o OUT.plc] [--force]   (N: the number of the last file, as in "
    "its name)";

// "--through 12" names the file ending "_0012.plc".
bool ParseThrough(const std::string& text, int& seriesIndex) {
  // The number must be 1 to 9999 to fit a four-digit name. It becomes an index by parsing a built
  // suffix: 12 gives "_0012" plus kRecordExtension. That way it compares directly with
  // ParseSeriesIndex of listed names.
  long long n = 0;
  if (!ParseInt64(text, n) || n < 1 || n > 9999) return false;
  seriesIndex = ParseSeriesIndex(Format("_%04d%s", static_cast<int>(n), kRecordExtension));
  return true;
}

int RunStitch(const Args& args) {
  CCommandOptions o(
      "stitch", kUsage,
      "Joins a series of record files (NAME_0001.plc, NAME_0002.plc, ...) into one record file, "
      "as File > Stitch Record Files does, and prints its path.");
  o.Add()("through", "the number of the last file to join (default: every file that follows without a gap)",
          Text(), "N")("o", "the output (default: Stitched_NAME_0001-000N.plc beside the series)", Text(),
                       "OUT")("force", "replace an existing output");
  // When Parse returns false, rc already holds the exit code to return.
  if (int rc = 0; !o.Parse(args, rc)) return rc;
  if (o.Positional().size() > 1)
    return UsageError("stitch: only one base file (the others follow from its name)");
  const std::string base = o.Positional().empty() ? std::string() : o.Positional()[0];
  const std::string out = o.Has("o") ? o.Value("o") : std::string();
  const std::string through = o.Has("through") ? o.Value("through") : std::string();
  const bool force = o.Has("force");
  if (base.empty()) return UsageError(std::string("usage: quorvane-cli ") + kUsage);
  // -1 stands for "no --through" in every check below.
  int throughIndex = -1;
  if (o.Has("through") && !ParseThrough(through, throughIndex))
    return UsageError("stitch: --through needs a file number from 1 to 9999");

  namespace fs = std::filesystem;
  std::error_code ec;
  // A series is joined from files in a folder: a pipe or a device cannot be one of them.
  if (const qv::RecordFileCheck check = qv::CheckRecordPath(base);
      check.verdict == qv::RecordFileCheck::Verdict::Unreadable ||
      check.verdict == qv::RecordFileCheck::Verdict::NotAFile)
    return IoError("stitch: cannot read '" + base + "': " + check.reason);
  // Errors from absolute are ignored. The normalized string is what the model's basePath must
  // equal after Open.
  const fs::path basePath = fs::absolute(base, ec).lexically_normal();
  const std::string baseName = basePath.filename().string();
  // A name outside the NAME_NNNN pattern gives -1.
  const int baseIndex = ParseSeriesIndex(baseName);
  if (baseIndex == -1)
    return UsageError("stitch: '" + baseName +
                      "' is not part of a series (NAME_0001.plc, NAME_0002.plc, ...)");
  // The last file must come after the base. With base _0003, "--through 3" or "--through 2" is
  // refused.
  if (throughIndex != -1 && throughIndex <= baseIndex)
    return UsageError("stitch: --through " + through + " does not come after " + baseName);

  // The folder, the current path and the replace flag are set before Open. The code reads
  // baseSelection, basePath and stitchItems only after Open.
  CStitchModel m;
  m.folder = basePath.parent_path().string();
  m.currentDocumentPath = basePath.string();
  m.replaceExisting = force;
  m.Open();
  // A negative baseSelection, or a base other than the one asked for, means the model did not pick
  // this file.
  if (m.baseSelection < 0 || m.basePath != basePath.string())
    return IoError("stitch: '" + base + "' is not listed in its folder");
  if (m.stitchItems.empty()) return IoError("stitch: no file follows " + baseName + " in its series");

  // The files after the base, in order, without a gap in their numbers; --through picks the last one.
  int expected = SeriesNumber(baseIndex) + 1;
  // Position in stitchItems of the last file to join. It stays -1 when the first listed file is
  // not the base's successor.
  int last = -1;
  for (size_t i = 0; i < m.stitchItems.size(); ++i) {
    const int index = ParseSeriesIndex(m.stitchItems[i].name);
    // File numbers must rise by one. With base _0001 and files _0002, _0003, _0005, expected goes
    // 2, 3, 4 and the mismatch shows at _0005.
    if (SeriesNumber(index) != expected) {
      // When --through reaches past the missing number, joining only part of it would not be what
      // was asked, so the command fails.
      if (throughIndex != -1 && SeriesNumber(throughIndex) >= expected) {
        // "_0001.plc" has nine characters, so "Run_0001.plc" leaves the stem "Run".
        const std::string stem = baseName.substr(0, baseName.size() - 9);
        return IoError("stitch: the series has a gap: " + stem +
                       Format("_%04d%s", expected, kRecordExtension) + " is missing");
      }
      // Joined up to the gap; the user hears which files of the series stay out.
      std::string leftOut;
      for (size_t j = i; j < m.stitchItems.size(); ++j)
        leftOut += (leftOut.empty() ? "" : ", ") + m.stitchItems[j].name;
      const std::string stem = baseName.substr(0, baseName.size() - 9);
      std::fprintf(stderr, "quorvane-cli: stitch: %s is missing; left out after the gap: %s\n",
                   (stem + Format("_%04d.plc", expected)).c_str(), leftOut.c_str());
      break;
    }
    // Each file that fits the sequence moves the end of the join forward. The loop stops at the
    // --through file.
    last = static_cast<int>(i);
    if (index == throughIndex) break;
    ++expected;
  }
  if (last < 0) {
    const std::string stem = baseName.substr(0, baseName.size() - 9);
    return IoError("stitch: no file follows " + baseName + " in its series (" + stem +
                   Format("_%04d%s", SeriesNumber(baseIndex) + 1, kRecordExtension) + " is missing)");
  }
  // There is no gap, but the run ends short. With base 1, "--through 9" and files only up to
  // _0006, this fails.
  if (throughIndex != -1 && ParseSeriesIndex(m.stitchItems[static_cast<size_t>(last)].name) != throughIndex)
    return IoError("stitch: the series ends before " +
                   Format("_%04d%s", SeriesNumber(throughIndex), kRecordExtension));
  // Marks position `last` as selected in the model before stitching starts.
  m.SetStitchSelected(last, true);

  if (!out.empty()) {
    // RefuseToReplace tests symlink_status, so an existing link counts as existing too. Without
    // -o, outputPath keeps what Open set.
    if (int rc = RefuseToReplace("stitch", out, force); rc != 0) return rc;
    m.outputPath = out;
  }
  if (m.outputPath.empty()) return IoError("stitch: no free output name in " + m.folder);

  std::string box;
  // The job gets three callbacks: start, a poll that sets the status line and reports when
  // finished, and abort. `box` keeps the last message text for the error below.
  const bool ran = RunWorkerJob({[&] { return m.StartStitching(); },
                                 [&](std::string& status) {
                                   const StitchTimerReport r = m.OnTimer();
                                   status = r.statusText;
                                   box = r.messageBox;
                                   return r.finished;
                                 },
                                 [&] { m.RequestAbort(); }});
  if (!ran)
    return IoError("stitch: " +
                   (m.failed.load() ? m.failureReason : std::string("the stitch could not start")));
  // The job ran but the model marked a failure. The last message box and the reason form the error
  // line.
  if (m.failed.load()) return IoError(box + " (" + m.failureReason + ")");
  std::printf("%s\n", m.outputPath.c_str());
  return 0;
}

// Built during static initialization, so the command is in main's table before main runs.
const Registration kStitch{"stitch", kUsage, &RunStitch};

}  // namespace

}  // namespace qv::cli

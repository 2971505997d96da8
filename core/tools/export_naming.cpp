/*
 * Builds the export's output names: the default path beside the record file with numbered
 * fallbacks, the extension swap on a type change, the check that output and source are one file,
 * and the temporary name written before the rename. Existence is tested through a passed-in
 * function, so a caller can supply its own test.
 */
#include "core/tools/export_naming.h"

#include <filesystem>
#include <system_error>

#include "core/capture/record_names.h"
#include "core/tools/export_options.h"
#include "core/util/strfmt.h"

namespace qv {

namespace fs = std::filesystem;

namespace {
const char* ExtensionOf(int exportType) { return exportType == kExportPlc ? kRecordExtension : ".csv"; }
}  // namespace

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(fs::path(path), ec));  // a dangling symlink takes the name too
}

std::string DefaultExportPath(const std::string& recordPath, int exportType, const FileExistsFn& exists) {
  std::string base = recordPath;
  // Drops the last four characters, the record extension matched without regard to case.
  if (EndsWithNoCase(base, kRecordExtension)) base.resize(base.size() - 4);
  base += "_export";
  const char* ext = ExtensionOf(exportType);
  std::string path = base + ext;
  if (!exists(path)) return path;
  for (int n = 1; n <= 9999; ++n) {
    std::string numbered = base + Format(" (%d)", n) + ext;
    if (!exists(numbered)) return numbered;
  }
  return path;
}

std::string SwitchExportExtension(const std::string& path, int exportType) {
  const char* other = exportType == kExportPlc ? ".csv" : kRecordExtension;
  const char* wanted = ExtensionOf(exportType);
  // For example "run.csv" switched to PLC becomes "run" plus the record extension, while "run.txt"
  // keeps its name and gets the extension appended.
  if (EndsWithNoCase(path, other)) return path.substr(0, path.size() - 4) + wanted;
  if (EndsWithNoCase(path, wanted)) return path;
  return path + wanted;
}

bool IsSameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  // fs::equivalent needs both files to exist; when either is missing or the check fails, the
  // absolute normalised paths are compared instead.
  if (fs::exists(a, ec) && fs::exists(b, ec)) {
    bool same = fs::equivalent(a, b, ec);
    if (!ec) return same;
  }
  fs::path pa = fs::absolute(fs::path(a), ec).lexically_normal();
  fs::path pb = fs::absolute(fs::path(b), ec).lexically_normal();
  return pa == pb;
}

std::string PartialExportPath(const std::string& outPath, const FileExistsFn& exists) {
  std::string path = outPath + ".part";
  for (int n = 1; n <= 9999 && exists(path); ++n) path = outPath + Format(".part%d", n);
  return path;
}

}  // namespace qv

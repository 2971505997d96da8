#pragma once
// Output names of the export: the default name next to the record file, the numbered alternatives, the
// extension that follows the export type, and the guard that keeps an export from writing over its source.
#include <functional>
#include <string>

namespace qv {

using FileExistsFn = std::function<bool(const std::string&)>;
bool FileExists(const std::string& path);

// "<record path without .plc>_export.csv|.plc"; when that exists, the first free "<base> (n).<ext>" for
// n = 1 ... 9999, and the unnumbered name when all of them exist.
std::string DefaultExportPath(const std::string& recordPath, int exportType,
                              const FileExistsFn& exists = FileExists);

// The output path after the export type changed to `exportType`: the other type's extension is replaced,
// a path with neither extension gets the new one appended.
std::string SwitchExportExtension(const std::string& path, int exportType);

// True when both paths name the same file (the same inode once the output exists; otherwise the same
// absolute, normalised path). Writing an export there would destroy the capture it reads.
bool IsSameFile(const std::string& a, const std::string& b);

// Where an export is written before it is complete: "<output>.part" (or ".part1" ... when taken). Only a
// finished export is renamed to the output, so an aborted one never stands under the name asked for, and a
// file already there stays as it was.
std::string PartialExportPath(const std::string& outPath, const FileExistsFn& exists = FileExists);

}  // namespace qv

#pragma once
// The record-file export: the frames of a time range cut byte for byte out of the document's record file.
//
// Threads: runs on the export worker; reads the store (under its lock) only to find the two offsets.
#include <cstdint>
#include <string>

#include "core/capture/capture_store.h"
#include "core/tools/export_options.h"

namespace qv {

// The byte span of the source to copy, both ends included.
struct RecordCut {
  uint64_t start = 0;
  uint64_t end = 0;
};
// From the last sample and the last message at or before the range start (the smaller of their frame
// offsets) to the last sample and message at or before the range end (the larger of their last bytes).
RecordCut FindRecordCut(const CCaptureStore& store, int64_t rangeStart, int64_t rangeEnd);

constexpr size_t kRecordCopyChunk = 1 << 20;

// Copies the cut of `sourcePath` into `outPath` through one 1 MiB buffer. False (with `error`) when the
// output is the source itself, a file cannot be opened, read or written, the cut is empty, or an abort was
// requested; a partly written output stays as written.
bool WriteRecordExport(const CCaptureStore& store, const std::string& sourcePath, const std::string& outPath,
                       int64_t rangeStart, int64_t rangeEnd, ExportSignals& signals, std::string& error);

}  // namespace qv

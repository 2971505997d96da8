#pragma once
// The record-file export: the frames of a time range cut byte for byte out of the document's record file.
//
// Threads: runs on the export worker; reads the store (under its lock) only to find the two offsets.
#include <cstdint>
#include <cstdio>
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
// offsets) to the last sample and message at or before the range end (the larger of their last bytes),
// widened to the smallest frame offset and the largest last byte of every message and sample in the range:
// frames are not in time order in the file (each line's frames are written when full, sample frames
// wherever they fall).
RecordCut FindRecordCut(const CCaptureStore& store, int64_t rangeStart, int64_t rangeEnd);

constexpr size_t kRecordCopyChunk = 1 << 20;

// Widens a cut so that reading the copy decodes the messages of the range as reading the whole file does:
// back to each CC line's latest edge frame with sub-index 0 at or before the start (a reader starts a line's
// timing only at such a frame) and on to each line's next edge frame after the end (a run only ends at a
// later byte of its own line). False when the source cannot be read.
bool WidenRecordCut(std::FILE* source, RecordCut& cut);

// Copies the widened cut of `sourcePath` into `outPath` through one buffer of up to 1 MiB. False (with
// `error`) when the output is the source itself, a file cannot be opened, read or written, the cut is empty,
// or an abort was requested; a partly written output stays as written.
bool WriteRecordExport(const CCaptureStore& store, const std::string& sourcePath, const std::string& outPath,
                       int64_t rangeStart, int64_t rangeEnd, ExportSignals& signals, std::string& error);

}  // namespace qv

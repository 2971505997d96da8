#pragma once
// A capture series as the capture thread writes it: the capture's frames handed to the record writer in
// 16 KiB reads, a new numbered file after each `maxFileSizeMB`.
#include <algorithm>
#include <string>
#include <vector>

#include "core/device/record_writer.h"

namespace qv::test {

// The paths of the files written, in order; empty when the writer failed.
inline std::vector<std::string> WriteCaptureSeries(const std::string& folder, const std::string& baseName,
                                                   const std::string& frames, int32_t maxFileSizeMB = 1) {
  CRecordWriter w;
  qv::RecordConfig cfg;
  cfg.folder = folder;
  cfg.baseName = baseName;
  cfg.multiFile = true;
  cfg.maxFileSizeMB = maxFileSizeMB;
  w.Configure(cfg);
  if (!w.OpenRecordFile(1)) return {};
  for (size_t pos = 0; pos < frames.size(); pos += 16384) {
    const size_t n = std::min<size_t>(16384, frames.size() - pos);
    if (!w.Write(reinterpret_cast<const uint8_t*>(frames.data()) + pos, n)) return {};
    const qv::RotationResult r = w.CheckLimits();
    if (r != qv::RotationResult::kContinue && r != qv::RotationResult::kRotated) return {};
  }
  if (!w.FinishRecordFile()) return {};
  std::vector<std::string> paths;
  for (int32_t i = 1; i <= w.fileIndex.load(); ++i) paths.push_back(w.RecordFilePath(i));
  return paths;
}

}  // namespace qv::test

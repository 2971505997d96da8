#pragma once
// The names of record files: the extension, the numbering of a series ("name_NNNN.plc"), the rule that makes
// a name from settings or another program safe to use, and the files a capture under a name would write over.
// The record writer, the stitch and the remote checks all name record files by these rules.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The extension of a record file as this program writes it; any case is read as one.
inline constexpr char kRecordExtension[] = ".plc";
// The last number of a record file series.
constexpr int32_t kMaxRecordFileIndex = 9999;

// The folder and a file name joined as the writer writes them (a folder may end in either separator).
std::string RecordPathIn(std::string folder, const std::string& file);

// Whether a file name ends in ".plc" in any case: NAME.PLC is a record file too.
bool HasRecordExtension(std::string_view name);

// A name from settings or another program made safe to use as one file name: path separators, the
// characters \ / : * ? " < > |, control characters and invisible format characters (bidirectional
// overrides, zero-width characters; each a whole UTF-8 sequence) become '_'. Empty when nothing usable is
// left (an empty name or only dots). `changed` tells whether anything was replaced.
std::string SafeRecordName(const std::string& name, bool& changed);

// Whether `file` holds '_' and four decimal digits at `pos`: the number of a member of a record file series.
bool IsSeriesNumberAt(const std::string& file, size_t pos);

struct ExistingRecordFile {
  int32_t index;     // 1 for "name.plc"; NNNN for "name_NNNN.plc" (0000 too, which no capture writes)
  std::string path;  // the folder and the file name, joined as RecordFilePath joins them
};
// The files of the folder a capture under this record name would write over, lowest index first:
// "name.plc", or with multiple files every "name_NNNN.plc" of the series (a later rotation would reach it).
// The extension counts as given.
std::vector<ExistingRecordFile> ExistingRecordFiles(const std::string& folder, const std::string& name,
                                                    bool multiFile,
                                                    const std::string& extension = kRecordExtension);
// Whether ExistingRecordFiles finds any.
bool RecordNameInUse(const std::string& folder, const std::string& name, bool multiFile,
                     const std::string& extension = kRecordExtension);
// The first of "name-2", "name-3", ... that is not in use in the folder; empty when none up to "name-9999"
// is free. The separator is not '_', so the result never reads as a numbered file of another series.
std::string NextFreeRecordName(const std::string& folder, const std::string& name, bool multiFile,
                               const std::string& extension = kRecordExtension);

// The file name of a record file index under `name`: "name.plc", or with multiple files or an index above 1
// "%s_%04d" of the name and the index (in the given extension). Empty when the name is.
std::string NumberedRecordName(const std::string& name, bool multiFile, int32_t index,
                               const std::string& extension);

}  // namespace qv

#pragma once
// Opening a record file for a command: the document, with progress on stderr when it is a terminal.
#include <string>

#include "core/capture/pl_doc.h"

namespace qv::cli {

// Decodes the whole file into doc. On failure prints "cannot open 'PATH': REASON" and returns false.
// A decode that stopped before the file's end (memory limit, out of memory) prints its one line and lets the
// command run on what was decoded; the program then exits with kExitDecodeStopped.
bool OpenRecordFile(CPLDoc& doc, const std::string& path);
constexpr int kExitDecodeStopped = 4;
bool DecodeStopped();  // some record file of this run was decoded only in part

}  // namespace qv::cli

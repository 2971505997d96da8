#pragma once
// Opening a record file for a command: the document, with progress on stderr when it is a terminal.
#include <string>

#include "core/capture/pl_doc.h"

namespace qv::cli {

// Exit code of a file refused by the record-file check (not a record file, or it holds no capture).
constexpr int kNotRecordFile = 4;

// Decodes the whole file into doc; `path` "-" is the standard input. A pipe or FIFO (the standard input
// too) is read to its end into a private temporary file first. Returns 0, or after one error line the exit
// code: 2 when the input cannot be read or is no file (a directory, a device), kNotRecordFile when the
// record-file check refuses it (`force` decodes it anyway; `forceHint` names the option in the line).
int OpenRecordFile(CPLDoc& doc, const std::string& path, bool force = false, const char* forceHint = nullptr);
// Files decoded side by side: each file's decode uses at most `threads` threads (0: as many as the file and
// the idle cores make worth it).
void SetDecodeThreadShare(int threads);
// A decode that stopped before the file's end (memory limit, out of memory) prints its one line and lets the
// command run on what was decoded; the program then exits with kExitDecodeStopped.
constexpr int kExitDecodeStopped = 5;
bool DecodeStopped();  // some record file of this run was decoded only in part

}  // namespace qv::cli

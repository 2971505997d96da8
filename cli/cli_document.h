#pragma once
// Opening a record file for a command: the document, with progress on stderr when it is a terminal.
#include <string>

#include "core/capture/pl_doc.h"

namespace qv::cli {

// Decodes the whole file into doc. On failure prints "cannot open 'PATH': REASON" and returns false.
bool OpenRecordFile(CPLDoc& doc, const std::string& path);

}  // namespace qv::cli

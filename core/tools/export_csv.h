#pragma once
// The CSV export: VBUS/CC samples and PD messages of a time range, merged in time order, one line at a time.
//
// Threads: runs on the export worker. It reads the store under the store's lock, a batch of rows at a time,
// so the UI thread can still paint between batches; it must not run while a decode pass trims the lists.
#include <cstdio>
#include <string>
#include <vector>

#include "core/capture/capture_store.h"
#include "core/tools/export_options.h"

namespace qv {

// The PD columns of the table, in display order: for each order value 0-38 every column id (increasing)
// with that order (and shown, when visibleOnly), the VBUS/CC reading columns left out.
std::vector<int> CsvPdColumns(const ColumnTable& columns, bool visibleOnly);

// The title of a CSV table's first column: the display time in whole microseconds.
inline constexpr const char kCsvTimeTitle[] = "Timestamp[us]";

// The header line, without the line end.
std::string CsvHeaderLine(const CsvExportOptions& options);

// Writes the table to `outPath` (created or truncated). True when every row was written; false on a file
// error or an abort request, with `error` saying which.
bool WriteCsvExport(const CCaptureStore& store, const std::string& outPath, const CsvExportOptions& options,
                    ExportSignals& signals, std::string& error);
// The same table written to an open stream (the standard output), which stays open.
bool WriteCsvExport(const CCaptureStore& store, std::FILE* stream, const CsvExportOptions& options,
                    ExportSignals& signals, std::string& error);

}  // namespace qv

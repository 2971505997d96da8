#pragma once
// What the two export writers (CSV table, record-file cut) are told, and the flags they share with whoever
// started them.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/pd/pd_columns.h"
#include "core/tools/message_filter.h"

namespace qv {

enum ExportType : int32_t { kExportCsv = 0, kExportPlc = 1 };
enum ExportItems : int32_t { kItemsPdMessages = 0, kItemsVoltageCurrent = 1, kItemsBoth = 2 };

// The value columns of the CSV, in their header order.
enum ExportValue : int {
  kValueVbusVoltage,
  kValueVbusCurrent,
  kValueVbusWattage,
  kValueCc1Voltage,
  kValueCc1Current,
  kValueCc2Voltage,
  kValueCc2Current,
  kExportValueCount
};

// Shared by the thread that starts an export and the writer: the starter sets the abort request, the writer
// reports its progress in percent. Both are read without a lock.
struct ExportSignals {
  std::atomic<bool>& abortRequested;
  std::atomic<int32_t>& progress;
};

struct CsvExportOptions {
  int32_t items = kItemsPdMessages;
  std::array<bool, kExportValueCount> values{true, true, true, true, true, true, true};
  bool visibleOnly = true;  // PD columns limited to the shown ones of `columns`
  ColumnTable columns = GetDefaultColumnTable();
  bool reverseCurrent = false;  // currents and wattage change sign
  int64_t rangeStart = 0;       // display times, both ends included
  int64_t rangeEnd = 0;
  // The messages of the range a script asked for (its filter and count); null: every one.
  std::shared_ptr<CMessageSelection> messages;
};

}  // namespace qv

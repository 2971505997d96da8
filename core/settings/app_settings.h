#pragma once
// AppSettings: every user setting of the application, held in memory for the whole run. Front ends read and
// change the members in place; Load runs once at start-up and Save once at exit, through a SettingsBackend.
//
// Threads: owned by the UI thread. The capture side gets copies of what it needs (record limits, file
// settings, calibration ratios) when a capture starts.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/settings/column_info.h"
#include "core/settings/int_range.h"
#include "core/settings/layout_block.h"
#include "core/settings/log_font.h"
#include "core/settings/settings_backend.h"
#include "core/settings/usb_ids.h"

namespace qv {

struct AppSettings {
  // The capture limits every run starts with; a stored limit is not taken back.
  static constexpr int32_t kStartMaxPackets = 99999;
  static constexpr int32_t kStartMaxSamples = 9999999;
  static constexpr int32_t kCalibrationUnity = 1000000;  // ratios are in millionths
  static constexpr int32_t kMinFileSizeMB = 1;
  static constexpr int32_t kMaxFileSizeMB = 9999;
  // Ranges the numbers are clamped into when loaded (their keys and ranges are listed together in the
  // settings table Load and Save share). A size limit below 1 MB would rotate or stop after every write.
  static constexpr IntRange kFileSizeMBRange{kMinFileSizeMB, kMaxFileSizeMB};
  static constexpr IntRange kSamplingIntervalMSRange{0, 60000};
  static constexpr IntRange kCtrlViewHeightRange{0, kMaxScreenPixels};
  static constexpr IntRange kCalibrationRange{0, 10 * kCalibrationUnity};
  static constexpr int32_t kMinMemoryLimitMB = 64;  // below it (but 0) a limit would stop every open at once

  LayoutBlock layout;
  std::string recordFileFolder;  // a folder only: record files are created inside it
  std::string recordFileCaption = "PDCapture";
  bool launchDriverInstaller = true;
  int32_t recordMaxFileSizeMB = 100;          // units of 1,000,000 bytes
  int32_t recordVbusSamplingIntervalMS = 10;  // 0 = not sent to the probe
  int32_t recordMaxPDPacketCount = kStartMaxPackets;
  int32_t recordMaxVbusInfoCount = kStartMaxSamples;
  // What decoding a record file may hold in memory, in MiB; 0 = half of the machine's physical memory.
  int32_t recordMemoryLimitMB = 0;
  bool recordDoNotAskAgain = false;
  bool recordAppendTimestamp = false;
  bool recordMultiCaptureFile = false;
  bool recordCaptureFullStop = false;
  bool recordPDPacketAutoRemove = false;
  bool recordVbusInfoAutoRemove = false;
  bool graphShowPlots = false;
  bool graphShowPDPackets = true;
  bool graphAutoScroll = true;
  bool pdMessageAutoScroll = true;
  int32_t ctrlViewHeight = 0;  // 0 = automatic
  bool vbusCurrDirCfgDoNotAskAgain = false;
  bool vbusCurrDirReverse = false;
  // Runs the strict decoding rules reject are read again by the tolerant path (messages marked recovered).
  bool decodeTolerant = false;
  bool findWrapAround = true;  // Find Next/Prev go on from the other end
  // Calibration ratios: read from the profile, never written back.
  int32_t calVbusVolRatio = kCalibrationUnity;
  int32_t calCC1VolRatio = kCalibrationUnity;
  int32_t calCC2VolRatio = kCalibrationUnity;
  int32_t calVbusCurrRatio = kCalibrationUnity;
  int32_t calCC1CurrRatio = kCalibrationUnity;
  int32_t calCC2CurrRatio = kCalibrationUnity;
  ColumnTable columns{};  // filled from the caller's defaults by Load
  LogFont graphFont = DefaultGraphFont();
  std::string probeUsbIds = kDefaultProbeUsbIds;  // "VID:PID" list the USB backend matches probes by

  // Not persisted.
  std::string externalRecordFolder;  // set by another program for the captures it starts

  // Loads every setting; a missing or malformed value keeps its default, a number outside its range is
  // clamped into it. `columnDefaults` is the column table's default record per column id. An empty record
  // folder becomes the default record folder.
  void Load(const SettingsBackend& backend, const ColumnTable& columnDefaults);
  // Writes the persisted settings back (not the calibration ratios). False when the backend could not
  // store them.
  bool Save(SettingsBackend& backend) const;
};

// documentsFolder + "/Quorvane", created when missing. An empty documentsFolder falls back to the
// platform's root for user files.
std::string DefaultRecordFolder(const std::string& documentsFolder);

// The caption rule of the record file settings: at most 64 characters and none of \ / : * ? " < > |.
bool IsRecordCaptionAllowed(std::string_view caption);

}  // namespace qv

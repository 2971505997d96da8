#pragma once
// The numbers of the commands the window shows (the session's and its own). They route menu, toolbar and
// accelerator commands, and cross the boundary to other programs and to the views, so they keep their
// historic values.
#include "core/device/probe_protocol.h"

namespace qv::cmd {

enum CommandId : int {
  kShowGraph = 310,

  kRun = 32771,
  kStop = 32772,
  kClear = 32800,
  kGraphAutoScroll = 32802,
  kRecordSettings = 32803,
  kMessageAutoScroll = 32805,
  kFind = 32807,
  kFindPrev = 32810,
  kFindNext = 32811,
  kRecordFileSettings = 32817,
  kShowMeasuringPoints = 32836,
  kShowPDPackets = 32841,
  kColumnSettings = 32843,
  kFirmwareUpdateMode = 32848,
  kDisplayFilterSettings = 32850,
  kExport = 32858,
  kDisableDisplayFilters = 32864,
  kInstallDriver = 32867,
  kListFontSettings = 32869,
  kGraphFontSettings = 32872,
  kVbusCurrentDirection = 32874,
  kStitchRecordFiles = 32876,
  kCc1None = 32900,  // 32900..32905: CC1 None, Rp default, Rp 1.5 A, Rp 3.0 A, Rd, Ra
  kCc2None = 32906,  // 32906..32911: the same six for CC2
  kCalibration = 32919,
  kDecodeTolerant = 32920,
  kGoToMessage = 32921,
  kFindWrapAround = 32922,

  kFileNew = 57600,
  kFileOpen = 57601,
  kFileSave = 57603,
  kFileSaveAs = 57604,
  kRecentFile1 = 57616,  // 57616..57619: the recently-used list
  kAppAbout = 57664,
  kAppExit = 57665,
  kViewToolbar = 59392,
  kViewStatusBar = 59393,
};

// The six CC terminations in menu order.
inline constexpr int kCcTerminationCount = 6;
inline constexpr int kCcTerminationCode[kCcTerminationCount] = {kTermNone,  kTermRpDefault, kTermRp1A5,
                                                                kTermRp3A0, kTermRd,        kTermRa};

}  // namespace qv::cmd

#pragma once
// CRecordSettingsModel: what the record settings dialog edits — the VBUS sampling interval (as a list
// index), the two capture limits and the three switches the dialog carries hidden. The dialog fills it
// from the settings, lets the user change it, and writes it back only when "OK" passes the checks.
//
// Threads: UI thread only; plain data.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/app_settings.h"

namespace qv {

// The sampling intervals the dialog offers, in list order.
inline constexpr std::array<int32_t, 13> kSamplingIntervalsMs = {1,  2,   3,   5,   10,  20,  30,
                                                                 50, 100, 200, 300, 500, 1000};
// The list entry for a stored interval: the first entry not below it; 0 and below give the first entry,
// anything above the last gives the last.
int SamplingIntervalIndex(int32_t ms);
// The milliseconds of a list entry; an index outside the list is clamped to it.
int32_t SamplingIntervalMs(int index);
// The list text of an entry ("10ms").
std::string SamplingIntervalText(int index);

// An integer typed into an edit, the way the dialogs read numbers: blanks around it, an optional sign and
// decimal digits that fit in 32 bits. Nothing else is a number.
std::optional<int32_t> ParseDialogInt(std::string_view text);
// The checks "OK" runs on a number field: the message to show, or nothing when the value is taken.
std::optional<std::string> CheckDialogInt(std::string_view text, int32_t lo, int32_t hi, int32_t& value);

}  // namespace qv

class CRecordSettingsModel {
 public:
  static constexpr int32_t kMinPDPacketCount = 100;
  static constexpr int32_t kMaxPDPacketCount = 100000;
  static constexpr int kDefaultIntervalIndex = 4;  // 10 ms

  enum class Field { kNone, kMaxPDPacketCount, kMaxVbusInfoCount };

  bool captureFullStop = false;                                  // RecordCaptureFullStop
  bool pdPacketAutoRemove = false;                               // RecordPDPacketAutoRemove
  bool vbusInfoAutoRemove = false;                               // RecordVbusInfoAutoRemove
  int32_t maxPDPacketCount = qv::AppSettings::kStartMaxPackets;  // RecordMaxPDPacketCount
  int32_t maxVbusInfoCount = qv::AppSettings::kStartMaxSamples;  // RecordMaxVbusInfoCount
  int samplingIntervalIndex = kDefaultIntervalIndex;
  int32_t memoryLimitMB = 0;  // RecordMemoryLimitMB: what a decode may fill; 0 = half of the machine's memory

  void LoadFrom(const qv::AppSettings& settings);
  // "Load Default": every member, the hidden switches included.
  void LoadDefault();
  // "OK": takes the two count texts as typed. On a refused value returns false with the message to show
  // and the field to put the focus on; the members are then unchanged.
  bool Accept(std::string_view pdPacketCountText, std::string_view vbusInfoCountText, std::string& message,
              Field& badField);
  // "OK" on the memory limit as typed: 0, or at least AppSettings::kMinMemoryLimitMB. On a refused value
  // returns false with the message to show; the member is then unchanged.
  bool AcceptMemoryLimit(std::string_view text, std::string& message);
  // Stores every member, the interval as milliseconds.
  void StoreTo(qv::AppSettings& settings) const;
};

/*
 * Converts between the stored record settings and what the record settings dialog edits, and
 * checks the numbers typed into it. The sampling interval is stored in milliseconds but edited as
 * an index into kSamplingIntervalsMs: LoadFrom maps it onto the list and StoreTo maps it back. A
 * stored value between two entries therefore comes back as the entry above it, so 15 ms is stored
 * again as 20 ms. Accept and AcceptMemoryLimit write members only after every check has passed.
 */
#include "core/tools/record_settings_model.h"

#include <algorithm>
#include <limits>

#include "core/settings/app_settings.h"
#include "core/util/strfmt.h"

namespace qv {

int SamplingIntervalIndex(int32_t ms) {
  // Example: 15 ms gives index 5 (20 ms), 0 gives index 0, and 2000 gives index 12.
  for (size_t i = 0; i < kSamplingIntervalsMs.size(); ++i)
    if (kSamplingIntervalsMs[i] >= ms) return static_cast<int>(i);
  return static_cast<int>(kSamplingIntervalsMs.size()) - 1;
}

int32_t SamplingIntervalMs(int index) {
  const int last = static_cast<int>(kSamplingIntervalsMs.size()) - 1;
  return kSamplingIntervalsMs[static_cast<size_t>(std::clamp(index, 0, last))];
}

std::string SamplingIntervalText(int index) { return Format("%dms", SamplingIntervalMs(index)); }

std::optional<int32_t> ParseDialogInt(std::string_view text) {
  // Only spaces and tabs are trimmed; any other whitespace makes the text no number.
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Empty text, or a sign alone, is no number.
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Stopping just above INT32_MAX keeps the sum from overflowing and still admits "-2147483648";
    // the range check after the sign then refuses "+2147483648".
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(value);
}

// value is written only when the text parses and lies in [lo, hi]; "50" checked against
// 100..100000 returns the range message.
std::optional<std::string> CheckDialogInt(std::string_view text, int32_t lo, int32_t hi, int32_t& value) {
  std::optional<int32_t> v = ParseDialogInt(text);
  if (!v) return std::string("Enter an integer.");
  if (*v < lo || *v > hi) return Format("Enter an integer between %d and %d.", lo, hi);
  value = *v;
  return std::nullopt;
}

}  // namespace qv

void CRecordSettingsModel::LoadFrom(const qv::AppSettings& s) {
  captureFullStop = s.recordCaptureFullStop;
  pdPacketAutoRemove = s.recordPDPacketAutoRemove;
  vbusInfoAutoRemove = s.recordVbusInfoAutoRemove;
  maxPDPacketCount = s.recordMaxPDPacketCount;
  maxVbusInfoCount = s.recordMaxVbusInfoCount;
  samplingIntervalIndex = qv::SamplingIntervalIndex(s.recordVbusSamplingIntervalMS);
  memoryLimitMB = s.recordMemoryLimitMB;
}

// Assigning a default-constructed model resets every member to its initializer.
void CRecordSettingsModel::LoadDefault() { *this = CRecordSettingsModel(); }

bool CRecordSettingsModel::Accept(std::string_view pdPacketCountText, std::string_view vbusInfoCountText,
                                  std::string& message, Field& badField) {
  int32_t packets = 0;
  int32_t samples = 0;
  // Both texts are checked before either member is written, so refusing the second count leaves
  // the first unchanged as well.
  if (auto m = qv::CheckDialogInt(pdPacketCountText, kMinPDPacketCount, kMaxPDPacketCount, packets)) {
    message = *m;
    badField = Field::kMaxPDPacketCount;
    return false;
  }
  // A negative count is no limit the capture store can keep.
  if (auto m = qv::CheckDialogInt(vbusInfoCountText, 0, std::numeric_limits<int32_t>::max(), samples)) {
    message = *m;
    badField = Field::kMaxVbusInfoCount;
    return false;
  }
  maxPDPacketCount = packets;
  maxVbusInfoCount = samples;
  badField = Field::kNone;
  return true;
}

bool CRecordSettingsModel::AcceptMemoryLimit(std::string_view text, std::string& message) {
  int32_t mb = 0;
  if (auto m = qv::CheckDialogInt(text, 0, std::numeric_limits<int32_t>::max(), mb)) {
    message = *m;
    return false;
  }
  // Below the smallest limit (but 0) every open would stop at once.
  if (mb != 0 && mb < qv::AppSettings::kMinMemoryLimitMB) {
    message = qv::Format("Enter 0 (half of the machine's memory) or an integer of at least %d.",
                         qv::AppSettings::kMinMemoryLimitMB);
    return false;
  }
  memoryLimitMB = mb;
  return true;
}

void CRecordSettingsModel::StoreTo(qv::AppSettings& s) const {
  s.recordCaptureFullStop = captureFullStop;
  s.recordPDPacketAutoRemove = pdPacketAutoRemove;
  s.recordVbusInfoAutoRemove = vbusInfoAutoRemove;
  s.recordMaxPDPacketCount = maxPDPacketCount;
  s.recordMaxVbusInfoCount = maxVbusInfoCount;
  // An index outside the list is clamped, so a valid interval is always stored.
  s.recordVbusSamplingIntervalMS = qv::SamplingIntervalMs(samplingIntervalIndex);
  s.recordMemoryLimitMB = memoryLimitMB;
}

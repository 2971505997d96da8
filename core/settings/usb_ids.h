#pragma once
// The ProbeUsbIds setting: USB ids ("VID:PID" in hex, separated by commas, semicolons or blanks) that mark a
// device as a probe. Read by the USB backend and by the device-access rule of the driver installer.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qv {

// The ids the project's probe carries: the setting's default, and the ids the shipped device-access rule
// (installer/driver/70-quorvane.rules, GenerateUdevRule) grants. A test holds the two together.
inline constexpr char kDefaultProbeUsbIds[] = "1209:5af0";

// Unparsable entries are skipped.
std::vector<std::pair<uint16_t, uint16_t>> ParseUsbIds(const std::string& list);

}  // namespace qv

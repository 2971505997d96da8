#pragma once
// Which USB device is a probe: its ids are in the ProbeUsbIds list ("VID:PID" in hex, separated by commas,
// semicolons or blanks), or its Microsoft OS 2.0 descriptor set gives the probe's device interface class
// {7F7EFD4B-8D48-4D18-9731-71B28A594441} as a DeviceInterfaceGUID(s) registry property.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/settings/usb_ids.h"

namespace qv::usb {

inline constexpr char kProbeInterfaceGuid[] = "{7F7EFD4B-8D48-4D18-9731-71B28A594441}";

using qv::ParseUsbIds;

// Where a device's MS OS 2.0 descriptor set is fetched from, read out of its BOS descriptor.
struct MsOs20Location {
  uint8_t vendorCode = 0;
  uint16_t totalLength = 0;
};
bool FindMsOs20Location(const uint8_t* bos, size_t size, MsOs20Location& out);

// The interface the descriptor set names the GUID for (0 when it is given for the whole device); -1 when
// the set does not name it.
int InterfaceForGuid(const uint8_t* set, size_t size, const std::string& guid);

}  // namespace qv::usb

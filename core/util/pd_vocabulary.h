#pragma once
// The protocol's words, written once: ordered-set numbers and names, message-type numbers and names for
// control, data and extended messages. The simulator builds messages with these numbers, the decoder and the
// tracker recognise them, the list names them and the find dialog lists them. Header-only and free of any
// other core type so that every layer (the simulator included) can read it.
#include <array>
#include <cstdint>

namespace qv {

// Ordered-set kinds as a decoded message records them (`CCCPacket::type`).
enum : uint32_t {
  kTypeSop = 1,
  kTypeSopPrime = 2,
  kTypeSopDoublePrime = 3,
  kTypeHardReset = 4,
  kTypeCableReset = 5,
  kTypeSopPrimeDebug = 6,
  kTypeSopDoublePrimeDebug = 7,
  kTypeNoOrderedSet = 254,
  kTypeUnknownOrderedSet = 255
};

// Names of the ordered sets 1-7; null for any other number.
constexpr const char* OrderedSetName(uint32_t type) {
  constexpr const char* kNames[] = {nullptr,      "SOP",         "SOP'",       "SOP''",
                                    "Hard Reset", "Cable Reset", "SOP'_Debug", "SOP''_Debug"};
  return type < std::size(kNames) ? kNames[type] : nullptr;
}

// The bit rate's allowed range as a unit interval in microseconds. Compared in single precision, as the
// decoder records it: exactly 3.03f or 3.70f is in range.
constexpr float kMinUnitIntervalUs = 3.03f;
constexpr float kMaxUnitIntervalUs = 3.70f;
constexpr bool UnitIntervalInRange(float us) { return us >= kMinUnitIntervalUs && us <= kMaxUnitIntervalUs; }

enum class MessageKind : uint8_t { kControl, kData, kExtended };

// Message type numbers: the header's 5-bit type field.
enum ControlType : int {
  kCtrlGoodCrc = 1,
  kCtrlGotoMin = 2,
  kCtrlAccept = 3,
  kCtrlReject = 4,
  kCtrlPing = 5,
  kCtrlPsRdy = 6,
  kCtrlGetSourceCap = 7,
  kCtrlGetSinkCap = 8,
  kCtrlDrSwap = 9,
  kCtrlPrSwap = 10,
  kCtrlVconnSwap = 11,
  kCtrlWait = 12,
  kCtrlSoftReset = 13,
  kCtrlDataReset = 14,
  kCtrlDataResetComplete = 15,
  kCtrlNotSupported = 16,
  kCtrlGetSourceCapExtended = 17,
  kCtrlGetStatus = 18,
  kCtrlFrSwap = 19,
  kCtrlGetPpsStatus = 20,
  kCtrlGetCountryCodes = 21,
  kCtrlGetSinkCapExtended = 22,
  kCtrlGetSourceInfo = 23,
  kCtrlGetRevision = 24,
};
enum DataType : int {
  kDataSourceCapabilities = 1,
  kDataRequest = 2,
  kDataBist = 3,
  kDataSinkCapabilities = 4,
  kDataBatteryStatus = 5,
  kDataAlert = 6,
  kDataGetCountryInfo = 7,
  kDataEnterUsb = 8,
  kDataEprRequest = 9,
  kDataEprMode = 10,
  kDataSourceInfo = 11,
  kDataRevision = 12,
  kDataVendorDefined = 15,
};
enum ExtendedType : int {
  kExtSourceCapabilitiesExtended = 1,
  kExtStatus = 2,
  kExtGetBatteryCap = 3,
  kExtGetBatteryStatus = 4,
  kExtBatteryCapabilities = 5,
  kExtGetManufacturerInfo = 6,
  kExtManufacturerInfo = 7,
  kExtSecurityRequest = 8,
  kExtSecurityResponse = 9,
  kExtFirmwareUpdateRequest = 10,
  kExtFirmwareUpdateResponse = 11,
  kExtPpsStatus = 12,
  kExtCountryInfo = 13,
  kExtCountryCodes = 14,
  kExtSinkCapabilitiesExtended = 15,
  kExtExtendedControl = 16,
  kExtEprSourceCapabilities = 17,
  kExtEprSinkCapabilities = 18,
  kExtVendorDefinedExtended = 30,
};

// Structured VDM commands: the VDM header's 5-bit command field. From 16 on the commands belong to the SVID.
enum VdmCommand : int {
  kVdmDiscoverIdentity = 1,
  kVdmDiscoverSvids = 2,
  kVdmDiscoverModes = 3,
  kVdmEnterMode = 4,
  kVdmExitMode = 5,
  kVdmAttention = 6,
  kVdmFirstSvidSpecific = 16,
  kVdmDisplayPortStatusUpdate = 16,
  kVdmDisplayPortConfigure = 17,
};

struct MessageTypeEntry {
  MessageKind kind;
  int number;        // the type number the header carries
  const char* name;  // as the list and the find dialog show it
};

constexpr int kMessageTypeCount = 56;
// Every known message type: control first, then data, then extended, each in increasing type number.
inline constexpr std::array<MessageTypeEntry, kMessageTypeCount> kMessageTypes = {{
    {MessageKind::kControl, kCtrlGoodCrc, "GoodCRC"},
    {MessageKind::kControl, kCtrlGotoMin, "GotoMin"},
    {MessageKind::kControl, kCtrlAccept, "Accept"},
    {MessageKind::kControl, kCtrlReject, "Reject"},
    {MessageKind::kControl, kCtrlPing, "Ping"},
    {MessageKind::kControl, kCtrlPsRdy, "PS_RDY"},
    {MessageKind::kControl, kCtrlGetSourceCap, "Get_Source_Cap"},
    {MessageKind::kControl, kCtrlGetSinkCap, "Get_Sink_Cap"},
    {MessageKind::kControl, kCtrlDrSwap, "DR_Swap"},
    {MessageKind::kControl, kCtrlPrSwap, "PR_Swap"},
    {MessageKind::kControl, kCtrlVconnSwap, "VCONN_Swap"},
    {MessageKind::kControl, kCtrlWait, "Wait"},
    {MessageKind::kControl, kCtrlSoftReset, "Soft_Reset"},
    {MessageKind::kControl, kCtrlDataReset, "Data_Reset"},
    {MessageKind::kControl, kCtrlDataResetComplete, "Data_Reset_Complete"},
    {MessageKind::kControl, kCtrlNotSupported, "Not_Supported"},
    {MessageKind::kControl, kCtrlGetSourceCapExtended, "Get_Source_Cap_Extended"},
    {MessageKind::kControl, kCtrlGetStatus, "Get_Status"},
    {MessageKind::kControl, kCtrlFrSwap, "FR_Swap"},
    {MessageKind::kControl, kCtrlGetPpsStatus, "Get_PPS_Status"},
    {MessageKind::kControl, kCtrlGetCountryCodes, "Get_Country_Codes"},
    {MessageKind::kControl, kCtrlGetSinkCapExtended, "Get_Sink_Cap_Extended"},
    {MessageKind::kControl, kCtrlGetSourceInfo, "Get_Source_Info"},
    {MessageKind::kControl, kCtrlGetRevision, "Get_Revision"},
    {MessageKind::kData, kDataSourceCapabilities, "Source_Capabilities"},
    {MessageKind::kData, kDataRequest, "Request"},
    {MessageKind::kData, kDataBist, "BIST"},
    {MessageKind::kData, kDataSinkCapabilities, "Sink_Capabilities"},
    {MessageKind::kData, kDataBatteryStatus, "Battery_Status"},
    {MessageKind::kData, kDataAlert, "Alert"},
    {MessageKind::kData, kDataGetCountryInfo, "Get_Country_Info"},
    {MessageKind::kData, kDataEnterUsb, "Enter_USB"},
    {MessageKind::kData, kDataEprRequest, "EPR_Request"},
    {MessageKind::kData, kDataEprMode, "EPR_Mode"},
    {MessageKind::kData, kDataSourceInfo, "Source_Info"},
    {MessageKind::kData, kDataRevision, "Revision"},
    {MessageKind::kData, kDataVendorDefined, "Vendor_Defined"},
    {MessageKind::kExtended, kExtSourceCapabilitiesExtended, "Source_Capabilities_Extended"},
    {MessageKind::kExtended, kExtStatus, "Status"},
    {MessageKind::kExtended, kExtGetBatteryCap, "Get_Battery_Cap"},
    {MessageKind::kExtended, kExtGetBatteryStatus, "Get_Battery_Status"},
    {MessageKind::kExtended, kExtBatteryCapabilities, "Battery_Capabilities"},
    {MessageKind::kExtended, kExtGetManufacturerInfo, "Get_Manufacturer_Info"},
    {MessageKind::kExtended, kExtManufacturerInfo, "Manufacturer_Info"},
    {MessageKind::kExtended, kExtSecurityRequest, "Security_Request"},
    {MessageKind::kExtended, kExtSecurityResponse, "Security_Response"},
    {MessageKind::kExtended, kExtFirmwareUpdateRequest, "Firmware_Update_Request"},
    {MessageKind::kExtended, kExtFirmwareUpdateResponse, "Firmware_Update_Response"},
    {MessageKind::kExtended, kExtPpsStatus, "PPS_Status"},
    {MessageKind::kExtended, kExtCountryInfo, "Country_Info"},
    {MessageKind::kExtended, kExtCountryCodes, "Country_Codes"},
    {MessageKind::kExtended, kExtSinkCapabilitiesExtended, "Sink_Capabilities_Extended"},
    {MessageKind::kExtended, kExtExtendedControl, "Extended_Control"},
    {MessageKind::kExtended, kExtEprSourceCapabilities, "EPR_Source_Capabilities"},
    {MessageKind::kExtended, kExtEprSinkCapabilities, "EPR_Sink_Capabilities"},
    {MessageKind::kExtended, kExtVendorDefinedExtended, "Vendor_Defined_Extended"},
}};

namespace vocabulary_detail {
// Position in kMessageTypes by kind and 5-bit type number; -1 where there is none.
using IndexTable = std::array<std::array<int8_t, 32>, 3>;
constexpr IndexTable BuildIndex() {
  IndexTable t{};
  for (auto& k : t)
    for (auto& v : k) v = -1;
  for (int i = 0; i < kMessageTypeCount; ++i) {
    const MessageTypeEntry& e = kMessageTypes[static_cast<size_t>(i)];
    t[static_cast<size_t>(e.kind)][static_cast<size_t>(e.number)] = static_cast<int8_t>(i);
  }
  return t;
}
inline constexpr IndexTable kIndex = BuildIndex();
}  // namespace vocabulary_detail

// Position of a message type in kMessageTypes, -1 when the type is not known.
constexpr int MessageTypeIndex(MessageKind kind, int number) {
  if (number < 0 || number > 31) return -1;
  return vocabulary_detail::kIndex[static_cast<size_t>(kind)][static_cast<size_t>(number)];
}

// Name of a message type; null when the type is not known.
constexpr const char* MessageTypeName(MessageKind kind, int number) {
  const int i = MessageTypeIndex(kind, number);
  return i < 0 ? nullptr : kMessageTypes[static_cast<size_t>(i)].name;
}

// Name of a control message in revision 3.0 and later, which deprecated GotoMin and Ping.
constexpr const char* Rev3ControlMessageName(int number) {
  if (number == kCtrlGotoMin) return "GotoMin (Deprecated)";
  if (number == kCtrlPing) return "Ping (Deprecated)";
  return MessageTypeName(MessageKind::kControl, number);
}

// Whether a message type exists in revisions 1.0 and 2.0 (extended messages came with 3.0).
constexpr bool InRevision20(MessageKind kind, int number) {
  switch (kind) {
    case MessageKind::kControl:
      return number <= kCtrlSoftReset;
    case MessageKind::kData:
      return number <= kDataSinkCapabilities || number == kDataVendorDefined;
    case MessageKind::kExtended:
      return false;
  }
  return false;
}

}  // namespace qv

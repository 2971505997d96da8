#pragma once
// The constant data of the field decoder: value tables (how a field value reads as text) and layouts (the
// named bit fields of one object). Everything here is immutable program data, safe to read from any thread.
// Choices that depend on the message (which Message Type names, which VDM command names) are made by the
// decoder for each call; no table is ever changed.
#include <cstdint>
#include <span>

namespace qv {

// One row of a value table: applies when (value & mask) == match; prints `format` with value × scale.
// Exact values have mask 0xFFFFFFFF, flag bits mask == match == the bit, "always" rows mask 0 and match 0.
struct ValueEntry {
  uint32_t mask;
  int32_t match;
  const char* format;  // printf format with at most one %d
  int32_t scale;
};

struct ValueTable {
  int id;  // n of the catalogue's Vn; 0 for the message-class placeholder
  std::span<const ValueEntry> entries;
};

// One field of a layout. The bit offset is relative to the start of the layout entry.
struct FieldRecord {
  int32_t bitOffset;
  int32_t bitLength;        // 1 ... 2080
  const ValueTable* table;  // may be null: the value has no description
  const char* name;
};

struct FieldLayout {
  const char* name;  // catalogue name, for tests and diagnostics (not shown to the user)
  std::span<const FieldRecord> fields;

  // Sum of the field lengths: the length of a layout entry using this layout.
  constexpr int32_t BitLength() const {
    int32_t sum = 0;
    for (const FieldRecord& f : fields) sum += f.bitLength;
    return sum;
  }
  // The field starting at `offset`, or null.
  constexpr const FieldRecord* FieldAt(int32_t offset) const {
    for (const FieldRecord& f : fields)
      if (f.bitOffset == offset) return &f;
    return nullptr;
  }
};

namespace catalogue {

constexpr int kValueTableCount = 135;

// kValueTables[n] is table Vn (1 ... 135); entry 0 is empty and unused.
extern const ValueTable kValueTables[kValueTableCount + 1];
// Placeholder of the header's "Message Type" field: the decoder substitutes V1-V5 by message class.
extern const ValueTable kMessageClassNames;

// V44 is the standard VDM command table; V6 adds the DisplayPort commands and replaces it for SVID 0xFF01.
inline const ValueTable* ValueTableById(int id) {
  return id >= 1 && id <= kValueTableCount ? &kValueTables[id] : nullptr;
}

// Message headers
extern const FieldLayout kSopHeaderRev20, kSopHeaderRev3x, kSopHeaderRev3xExtended;
extern const FieldLayout kCablePlugHeaderRev20, kCablePlugHeaderRev3x, kCablePlugHeaderRev3xExtended;
extern const FieldLayout kExtendedMessageHeader;

// Power data objects
extern const FieldLayout kFixedPdoSourceRev20, kFixedPdoSourceRev3x, kBatteryPdoSource, kVariablePdoSource;
extern const FieldLayout kSprPpsApdoSource, kEprAvsApdoSource, kSprAvsApdoSource, kUnknownApdoSource;
extern const FieldLayout kFixedPdoSinkRev20, kFixedPdoSinkRev3x, kBatteryPdoSink, kVariablePdoSink;
extern const FieldLayout kSprPpsApdoSink, kEprAvsApdoSink, kSprAvsApdoSink, kUnknownApdoSink;

// Request data objects
extern const FieldLayout kBatteryRdoRev20Gb0, kBatteryRdoRev20Gb1, kBatteryRdoRev3xGb0, kBatteryRdoRev3xGb1;
extern const FieldLayout kFixedVariableRdoRev20Gb0, kFixedVariableRdoRev20Gb1;
extern const FieldLayout kFixedVariableRdoRev3xGb0, kFixedVariableRdoRev3xGb1;
extern const FieldLayout kPpsRdo, kAvsRdo, kRdoForAnUnknownApdo, kEprRequestObjects;

// Other data message objects
extern const FieldLayout kBistDataObject, kBatteryStatusDataObject, kAlertDataObject, kCountryCodeDataObject;
extern const FieldLayout kEnterUsbDataObject, kEprModeDataObject, kSourceInformationDataObject;
extern const FieldLayout kRevisionMessageDataObject;

// Vendor defined messages
extern const FieldLayout kUnstructuredVdmHeader, kStructuredVdmHeaderV10, kStructuredVdmHeaderV2x;
extern const FieldLayout kStructuredVdmHeaderV2xModeCommands;
extern const FieldLayout kIdHeaderSopVdm10, kIdHeaderSopVdm2x, kIdHeaderCablePlugVdm10,
    kIdHeaderCablePlugVdm2x;
extern const FieldLayout kCertStatVdo, kProductVdo;
extern const FieldLayout kUfpVdoV0, kUfpVdoV1To2, kUfpVdoV3Up, kUfpVdo2, kDfpVdoV0, kDfpVdoV1, kDfpVdoV2Up;
extern const FieldLayout kAmaVdoVdm10, kAmaVdoVdm2x, kVpdVdo, kPassiveCableVdoVdm10, kPassiveCableVdoVdm2x;
extern const FieldLayout kActiveCableVdoVdm10, kActiveCableVdo1Vdm2x, kActiveCableVdo2;
extern const FieldLayout kSvidList, kModeList, kDisplayPortCapabilitiesVdo, kTbt3DiscoverModesVdoSop;
extern const FieldLayout kTbt3DiscoverModesVdoCablePlug, kEnterModeObjects, kTbt3EnterModeVdo,
    kAttentionObjects;
extern const FieldLayout kDisplayPortStatusVdo, kDisplayPortConfigurationsVdo;

// Extended message data blocks
extern const FieldLayout kSourceCapabilitiesExtendedDataBlock, kStatusDataBlockSop, kStatusDataBlockCablePlug;
extern const FieldLayout kGetBatteryCapabilitiesDataBlock, kGetBatteryStatusDataBlock;
extern const FieldLayout kBatteryCapabilitiesDataBlock, kGetManufacturerInfoDataBlock;
extern const FieldLayout kManufacturerInfoDataBlock;
extern const FieldLayout kSecurityRequestHeader, kSecurityRequestGetDigests, kSecurityRequestGetCertificate;
extern const FieldLayout kSecurityRequestChallenge;
extern const FieldLayout kSecurityResponseHeader, kSecurityResponseDigests, kSecurityResponseCertificate;
extern const FieldLayout kSecurityResponseChallengeAuth, kSecurityResponseError;
extern const FieldLayout kFirmwareUpdateRequestHeader, kFirmwareUpdateRequestPdfuInitiate;
extern const FieldLayout kFirmwareUpdateRequestPdfuData, kFirmwareUpdateRequestPdfuDataNr;
extern const FieldLayout kFirmwareUpdateRequestVendorSpecific;
extern const FieldLayout kFirmwareUpdateResponseHeader, kFirmwareUpdateResponseGetFwId;
extern const FieldLayout kFirmwareUpdateResponsePdfuInitiate, kFirmwareUpdateResponsePdfuData;
extern const FieldLayout kFirmwareUpdateResponsePdfuValidate, kFirmwareUpdateResponsePdfuDataPause;
extern const FieldLayout kFirmwareUpdateResponseVendorSpecific;
extern const FieldLayout kPpsStatusDataBlock, kCountryInfoDataBlock, kCountryCodesDataBlock;
extern const FieldLayout kSinkCapabilitiesExtendedDataBlock, kExtendedControlDataBlock;

// Every layout above, for structural checks.
std::span<const FieldLayout* const> AllLayouts();

}  // namespace catalogue
}  // namespace qv

// Layouts of the data blocks of extended messages, including the authentication and firmware-update blocks.

#include "core/pd/layout_catalogue.h"
#include "core/pd/layout_catalogue_build.h"

namespace qv::catalogue {

using build::Field;
using build::V;

// Source capabilities extended data block
constexpr FieldRecord kSourceCapabilitiesExtendedDataBlockFields[] = {
    Field(103, 99, "Compliance (Reserved)"),
    Field(98, 98, "Compliance (PS2 compliant when set)"),
    Field(97, 97, "Compliance (PS1 compliant when set)"),
    Field(96, 96, "Compliance (LPS compliant when set)"),
    Field(95, 88, "Holdup Time", V(112)),
    Field(87, 83, "Voltage Regulation (Reserved)"),
    Field(82, 82, "Voltage Regulation (IoC)", V(113)),
    Field(81, 80, "Voltage Regulation (Load Step)", V(114)),
    Field(79, 72, "HW Version"),
    Field(71, 64, "FW Version"),
    Field(63, 32, "XID"),
    Field(31, 16, "PID"),
    Field(15, 0, "VID"),
};
// The fields run without gaps from bit 0 to bit 103, so BitLength() sums to 104 bits (13 bytes).
// The list walks them upward from VID at offset 0, which is the reverse of the order written here.
// XID is exactly 32 bits wide, so it still prints as one "%08Xh (%d)" piece with its decimal
// value.
constexpr FieldLayout kSourceCapabilitiesExtendedDataBlock{"Source capabilities extended data block",
                                                           kSourceCapabilitiesExtendedDataBlockFields};

// Status data block, SOP
constexpr FieldRecord kStatusDataBlockSopFields[] = {
    Field(55, 54, "Power Status Change (Reserved)"),
    Field(53, 51, "Power Status Change (New power state indicator)", V(115)),
    Field(50, 48, "Power Status Change (New Power State)", V(116)),
    Field(47, 46, "Power Status (Reserved)"),
    Field(45, 45, "Power Status (Source power limited due to temperature)"),
    Field(44, 44,
          "Power Status (Source power limited due to Event Flags in place (Event Flags must also be set))"),
    Field(43, 43, "Power Status (Source power limited due to insufficient external power)"),
    Field(
        42, 42,
        "Power Status (Source power limited due to insufficient power available while sourcing other ports)"),
    Field(41, 41, "Power Status (Source power limited due to cable supported current)"),
    Field(40, 40, "Power Status (Reserved)"),
    Field(39, 35, "Temperature Status (Reserved)"),
    Field(34, 33, "Temperature Status (Temp Status)", V(117)),
    Field(32, 32, "Temperature Status (Reserved)"),
    Field(31, 29, "Event Flags (Reserved)"),
    Field(28, 28, "Event Flags (CF mode when set, CV mode when cleared)"),
    Field(27, 27, "Event Flags (OVP event when set)"),
    Field(26, 26, "Event Flags (OTP event when set)"),
    Field(25, 25, "Event Flags (OCP event when set)"),
    Field(24, 24, "Event Flags (Reserved)"),
    Field(23, 20, "Present Battery Input (Hot Swappable Battery)"),
    Field(19, 16, "Present Battery Input (Fixed Battery)"),
    Field(15, 13, "Present Input (Reserved)"),
    Field(12, 12, "Present Input (Internal Power from non-Battery power source when set)"),
    Field(11, 11, "Present Input (Internal Power from Battery when set)"),
    Field(10, 10, "Present Input (External Power AC/DC (Valid when Bit1 set))", V(118)),
    Field(9, 9, "Present Input (External Power when set)"),
    Field(8, 8, "Present Input (Reserved)"),
    Field(7, 0, "Internal Temp", V(119)),
};
// The block is 56 bits, from Internal Temp at offset 0 up to the reserved pair at 55..54. Most
// entries are single-bit flags, and each flag's row shows a lone offset number instead of a
// low..high span.
constexpr FieldLayout kStatusDataBlockSop{"Status data block, SOP", kStatusDataBlockSopFields};

// Status data block, cable plug
constexpr FieldRecord kStatusDataBlockCablePlugFields[] = {
    Field(15, 9, "Flags (Reserved)"),
    Field(8, 8, "Flags (Thermal Shutdown"),
    Field(7, 0, "Internal Temp", V(119)),
};
// The block is 16 bits. Internal Temp shares V(119) with the SOP status block, so both describe
// their temperature byte through the same table rows.
constexpr FieldLayout kStatusDataBlockCablePlug{"Status data block, cable plug",
                                                kStatusDataBlockCablePlugFields};

// Get battery capabilities data block
constexpr FieldRecord kGetBatteryCapabilitiesDataBlockFields[] = {
    Field(7, 0, "Battery Cap Ref"),
};
// The block is a single 8-bit field with no table of its own, so its value prints with two hex
// digits, for example 05h (5).
constexpr FieldLayout kGetBatteryCapabilitiesDataBlock{"Get battery capabilities data block",
                                                       kGetBatteryCapabilitiesDataBlockFields};

// Get battery status data block
constexpr FieldRecord kGetBatteryStatusDataBlockFields[] = {
    Field(7, 0, "Battery Status Ref"),
};
// The block has the same shape as the get-capabilities block: one 8-bit field without a table of
// its own, so BitLength() is 8.
constexpr FieldLayout kGetBatteryStatusDataBlock{"Get battery status data block",
                                                 kGetBatteryStatusDataBlockFields};

// Battery capabilities data block
constexpr FieldRecord kBatteryCapabilitiesDataBlockFields[] = {
    Field(71, 65, "Battery Type (Reserved)"),
    Field(64, 64, "Battery Type (Invalid Battery reference)"),
    Field(63, 48, "Battery Last Full Charge Capacity", V(120)),
    Field(47, 32, "Battery Design Capacity", V(120)),
    Field(31, 16, "PID"),
    Field(15, 0, "VID"),
};
// The block is 72 bits. Both capacity fields share V(120). Their 16-bit width pads the value
// column to four hex digits, so 0x0BB8 reads 0BB8h (3000).
constexpr FieldLayout kBatteryCapabilitiesDataBlock{"Battery capabilities data block",
                                                    kBatteryCapabilitiesDataBlockFields};

// Get manufacturer info data block
constexpr FieldRecord kGetManufacturerInfoDataBlockFields[] = {
    Field(15, 8, "Manufacturer Info Ref"),
    Field(7, 0, "Manufacturer Info Target", V(121)),
};
// The block is 16 bits. The target byte at offset 0 is walked first and described through V(121),
// then comes the untabled reference byte at offset 8.
constexpr FieldLayout kGetManufacturerInfoDataBlock{"Get manufacturer info data block",
                                                    kGetManufacturerInfoDataBlockFields};

// Manufacturer info data block
constexpr FieldRecord kManufacturerInfoDataBlockFields[] = {
    Field(215, 32, "Manufacturer String"),
    Field(31, 16, "PID"),
    Field(15, 0, "VID"),
};
// The block is 216 bits, and the 184-bit string at offset 32 is wider than one 128-bit row.
// GetFieldRows splits the string into a 128-bit row named with [0..15] and a 56-bit row named with
// [16..22]. Each row's value is shown as 32-bit hex pieces joined by " - ", without decimals.
// VisitFieldValues instead gives the string as one entry whose raw holds only its first 32 bits.
constexpr FieldLayout kManufacturerInfoDataBlock{"Manufacturer info data block",
                                                 kManufacturerInfoDataBlockFields};

// Security request header
constexpr FieldRecord kSecurityRequestHeaderFields[] = {
    Field(15, 8, "MessageType", V(122)),
    Field(7, 0, "ProtocolVersion", V(123)),
};
// The header is 16 bits. ProtocolVersion uses V(123), which it shares with the security response
// header. MessageType reads through V(122) here and through V(126) there.
constexpr FieldLayout kSecurityRequestHeader{"Security request header", kSecurityRequestHeaderFields};

// Security request GET_DIGESTS
constexpr FieldRecord kSecurityRequestGetDigestsFields[] = {
    Field(15, 8, "Param2"),
    Field(7, 0, "Param1"),
};
// The block is two untabled bytes, 16 bits in all, so neither parameter gets a description. In
// contrast, Param1 of the certificate and challenge requests does get one.
constexpr FieldLayout kSecurityRequestGetDigests{"Security request GET_DIGESTS",
                                                 kSecurityRequestGetDigestsFields};

// Security request GET_CERTIFICATE
constexpr FieldRecord kSecurityRequestGetCertificateFields[] = {
    Field(47, 32, "Length"),
    Field(31, 16, "Offset"),
    Field(15, 8, "Param2"),
    Field(7, 0, "Param1", V(124)),
};
// The block is 48 bits: Param1 at offset 0 takes V(124), followed by Param2, Offset at 16 and
// Length at 32. The two 16-bit fields print as four hex digits plus their decimal value.
constexpr FieldLayout kSecurityRequestGetCertificate{"Security request GET_CERTIFICATE",
                                                     kSecurityRequestGetCertificateFields};

// Security request CHALLENGE
constexpr FieldRecord kSecurityRequestChallengeFields[] = {
    Field(271, 16, "Nonce"),
    Field(15, 8, "Param2"),
    Field(7, 0, "Param1", V(125)),
};
// The block is 272 bits. The 256-bit nonce at offset 16 fills exactly two 128-bit rows named with
// [0..15] and [16..31]. Each of those values is made of four 8-digit hex pieces.
constexpr FieldLayout kSecurityRequestChallenge{"Security request CHALLENGE",
                                                kSecurityRequestChallengeFields};

// Security response header
constexpr FieldRecord kSecurityResponseHeaderFields[] = {
    Field(15, 8, "MessageType", V(126)),
    Field(7, 0, "ProtocolVersion", V(123)),
};
// The header is 16 bits and shaped like the request header. MessageType reads through V(126) and
// ProtocolVersion through V(123).
constexpr FieldLayout kSecurityResponseHeader{"Security response header", kSecurityResponseHeaderFields};

// Security response DIGESTS
constexpr FieldRecord kSecurityResponseDigestsFields[] = {
    Field(271, 16, "Digest[0]"),
    Field(15, 8, "Param2"),
    Field(7, 0, "Param1"),
};
// The block is 272 bits and is laid out like the challenge request. A 256-bit digest at offset 16
// sits above two untabled parameter bytes, and the digest yields two 128-bit rows.
constexpr FieldLayout kSecurityResponseDigests{"Security response DIGESTS", kSecurityResponseDigestsFields};

// Security response CERTIFICATE
constexpr FieldRecord kSecurityResponseCertificateFields[] = {
    Field(2063, 16, "CertChain"),
    Field(15, 8, "Param2"),
    Field(7, 0, "Param1"),
};
// The block is 2064 bits. In the field list, the 2048-bit chain at offset 16 becomes sixteen
// 128-bit rows, named [0..15] up to [240..255]. When the range holds the chain whole, it becomes
// one FieldValue whose bytes text covers all 256 bytes.
constexpr FieldLayout kSecurityResponseCertificate{"Security response CERTIFICATE",
                                                   kSecurityResponseCertificateFields};

// Security response CHALLENGE_AUTH
constexpr FieldRecord kSecurityResponseChallengeAuthFields[] = {
    Field(303, 48, "CertChainHash"),
    Field(47, 40, "Reserved"),
    Field(39, 32, "Capabilities"),
    Field(31, 24, "MaxProtocolVersion"),
    Field(23, 16, "MinProtocolVersion"),
    Field(15, 8, "Param2"),
    Field(7, 0, "Param1"),
};
// The block is 304 bits. Below the 256-bit hash at offset 48 sit six byte fields, from Param1 at 0
// up to Reserved at 40, none with a table. Only the hash splits into several rows.
constexpr FieldLayout kSecurityResponseChallengeAuth{"Security response CHALLENGE_AUTH",
                                                     kSecurityResponseChallengeAuthFields};

// Security response ERROR
constexpr FieldRecord kSecurityResponseErrorFields[] = {
    Field(15, 8, "Param2"),
    Field(7, 0, "Param1", V(127)),
};
// The block is 16 bits. Param1 at offset 0 is described through V(127), while Param2 at offset 8
// has no table.
constexpr FieldLayout kSecurityResponseError{"Security response ERROR", kSecurityResponseErrorFields};

// Firmware update request header
constexpr FieldRecord kFirmwareUpdateRequestHeaderFields[] = {
    Field(15, 8, "MessageType", V(128)),
    Field(7, 0, "ProtocolVersion", V(129)),
};
// The header is 16 bits. ProtocolVersion uses V(129), which it shares with the firmware update
// response header. MessageType reads through V(128), where the response uses V(130).
constexpr FieldLayout kFirmwareUpdateRequestHeader{"Firmware update request header",
                                                   kFirmwareUpdateRequestHeaderFields};

// Firmware update request PDFU_INITIATE
constexpr FieldRecord kFirmwareUpdateRequestPdfuInitiateFields[] = {
    Field(63, 48, "FWVersion4"),
    Field(47, 32, "FWVersion3"),
    Field(31, 16, "FWVersion2"),
    Field(15, 0, "FWVersion1"),
};
// The block is 64 bits, made of four 16-bit version words walked from FWVersion1 at offset 0 up to
// FWVersion4 at 48. Each word prints as four hex digits plus its decimal value.
constexpr FieldLayout kFirmwareUpdateRequestPdfuInitiate{"Firmware update request PDFU_INITIATE",
                                                         kFirmwareUpdateRequestPdfuInitiateFields};

// Firmware update request PDFU_DATA
constexpr FieldRecord kFirmwareUpdateRequestPdfuDataFields[] = {
    Field(2063, 16, "DataBlock"),
    Field(15, 0, "DataBlockIndex"),
};
// The block is 2064 bits: a 16-bit block index at offset 0 and the 2048-bit data block above it.
// The list spreads the data block over sixteen 128-bit rows.
constexpr FieldLayout kFirmwareUpdateRequestPdfuData{"Firmware update request PDFU_DATA",
                                                     kFirmwareUpdateRequestPdfuDataFields};

// Firmware update request PDFU_DATA_NR
constexpr FieldRecord kFirmwareUpdateRequestPdfuDataNrFields[] = {
    Field(2063, 16, "DataBlock"),
    Field(15, 0, "DataBlockIndex"),
};
// This layout matches the PDFU_DATA layout field for field, but it is a separate layout object
// with its own catalogue name.
constexpr FieldLayout kFirmwareUpdateRequestPdfuDataNr{"Firmware update request PDFU_DATA_NR",
                                                       kFirmwareUpdateRequestPdfuDataNrFields};

// Firmware update request VENDOR_SPECIFIC
constexpr FieldRecord kFirmwareUpdateRequestVendorSpecificFields[] = {
    Field(2063, 16, "Vendor Defined"),
    Field(15, 0, "VID"),
};
// The block is 2064 bits: VID at offset 0 and a 2048-bit vendor-defined area above it. The area
// carries no table of its own.
constexpr FieldLayout kFirmwareUpdateRequestVendorSpecific{"Firmware update request VENDOR_SPECIFIC",
                                                           kFirmwareUpdateRequestVendorSpecificFields};

// Firmware update response header
constexpr FieldRecord kFirmwareUpdateResponseHeaderFields[] = {
    Field(15, 8, "MessageType", V(130)),
    Field(7, 0, "ProtocolVersion", V(129)),
};
// The header is 16 bits and pairs with the request header. It uses the same V(129) for
// ProtocolVersion, but MessageType reads through V(130).
constexpr FieldLayout kFirmwareUpdateResponseHeader{"Firmware update response header",
                                                    kFirmwareUpdateResponseHeaderFields};

// Firmware update response GET_FW_ID
constexpr FieldRecord kFirmwareUpdateResponseGetFwIdFields[] = {
    Field(103, 88, "FWVersion3"), Field(87, 72, "FWVersion2"), Field(71, 56, "FWVersion1"),
    Field(55, 48, "SiVersion"),   Field(47, 40, "HWVersion"),  Field(39, 24, "PID"),
    Field(23, 8, "VID"),          Field(7, 0, "Status"),
};
// The block is 104 bits, running from Status at offset 0 up to FWVersion3 at 88. The eight fields
// are written several to a line but keep the usual high-to-low order.
constexpr FieldLayout kFirmwareUpdateResponseGetFwId{"Firmware update response GET_FW_ID",
                                                     kFirmwareUpdateResponseGetFwIdFields};

// Firmware update response PDFU_INITIATE
constexpr FieldRecord kFirmwareUpdateResponsePdfuInitiateFields[] = {
    Field(39, 16, "MaxImageSize"),
    Field(15, 8, "WaitTime"),
    Field(7, 0, "Status"),
};
// The block is 40 bits. MaxImageSize spans 24 bits (39..16), so its value pads to six hex digits,
// for example 010000h (65536).
constexpr FieldLayout kFirmwareUpdateResponsePdfuInitiate{"Firmware update response PDFU_INITIATE",
                                                          kFirmwareUpdateResponsePdfuInitiateFields};

// Firmware update response PDFU_DATA
constexpr FieldRecord kFirmwareUpdateResponsePdfuDataFields[] = {
    Field(39, 24, "DataBlockNum"),
    Field(23, 16, "NumDataNR"),
    Field(15, 8, "WaitTime"),
    Field(7, 0, "Status"),
};
// The block is 40 bits. Status, WaitTime and NumDataNR are bytes at offsets 0, 8 and 16, followed
// by the 16-bit DataBlockNum at 24.
constexpr FieldLayout kFirmwareUpdateResponsePdfuData{"Firmware update response PDFU_DATA",
                                                      kFirmwareUpdateResponsePdfuDataFields};

// Firmware update response PDFU_VALIDATE
constexpr FieldRecord kFirmwareUpdateResponsePdfuValidateFields[] = {
    Field(23, 16, "Flags"),
    Field(15, 8, "WaitTime"),
    Field(7, 0, "Status"),
};
// The block is 24 bits, made of three untabled bytes. Flags sits at offset 16, the position where
// PDFU_DATA has NumDataNR.
constexpr FieldLayout kFirmwareUpdateResponsePdfuValidate{"Firmware update response PDFU_VALIDATE",
                                                          kFirmwareUpdateResponsePdfuValidateFields};

// Firmware update response PDFU_DATA_PAUSE
constexpr FieldRecord kFirmwareUpdateResponsePdfuDataPauseFields[] = {
    Field(7, 0, "Status"),
};
// The block holds only the Status byte, so BitLength() is 8 and a range covering it yields a
// single row.
constexpr FieldLayout kFirmwareUpdateResponsePdfuDataPause{"Firmware update response PDFU_DATA_PAUSE",
                                                           kFirmwareUpdateResponsePdfuDataPauseFields};

// Firmware update response VENDOR_SPECIFIC
constexpr FieldRecord kFirmwareUpdateResponseVendorSpecificFields[] = {
    Field(2063, 24, "Vendor defined"),
    Field(23, 8, "VID"),
    Field(7, 0, "Status"),
};
// The block is 2064 bits. The vendor area runs 2040 bits from offset 24, which gives fifteen full
// 128-bit rows and a final 120-bit row named [240..254].
constexpr FieldLayout kFirmwareUpdateResponseVendorSpecific{"Firmware update response VENDOR_SPECIFIC",
                                                            kFirmwareUpdateResponseVendorSpecificFields};

// PPS status data block
constexpr FieldRecord kPpsStatusDataBlockFields[] = {
    Field(31, 24, "Real Time Flags"),
    Field(23, 16, "Output Current", V(131)),
    Field(15, 0, "Output Voltage", V(132)),
};
// The block is 32 bits. Output Voltage at offset 0 (16 bits) is described through V(132) and
// Output Current at 16 (8 bits) through V(131). The flag byte at 24 has no table.
constexpr FieldLayout kPpsStatusDataBlock{"PPS status data block", kPpsStatusDataBlockFields};

// Country info data block
constexpr FieldRecord kCountryInfoDataBlockFields[] = {
    Field(2079, 32, "Country Specific Data"),
    Field(31, 16, "Reserved"),
    Field(15, 8,
          "Country Code (Second character of the Alpha-2 Country code received in the corresponding "
          "Get_Country_Info Message.)"),
    Field(7, 0,
          "Country Code (First character of the Alpha-2 Country code received in the corresponding "
          "Get_Country_Info Message.)"),
};
// The block is 2080 bits (260 bytes). It starts with the two code characters as bytes at offsets 0
// and 8, which the ASCII column shows as characters when printable. Then come 16 reserved bits and
// 2048 bits of country data.
constexpr FieldLayout kCountryInfoDataBlock{"Country info data block", kCountryInfoDataBlockFields};

// Country codes data block
constexpr FieldRecord kCountryCodesDataBlockFields[] = {
    Field(103, 96, "6th Contry Code (First character of the Alpha-2 Country code defined by [ISO 3166])"),
    Field(95, 88, "5th Contry Code (Second character of the Alpha-2 Country code defined by [ISO 3166])"),
    Field(87, 80, "5th Contry Code (First character of the Alpha-2 Country code defined by [ISO 3166])"),
    Field(79, 72, "4th Contry Code (Second character of the Alpha-2 Country code defined by [ISO 3166])"),
    Field(71, 64, "4th Contry Code (First character of the Alpha-2 Country code defined by [ISO 3166])"),
    Field(63, 56, "3rd Contry Code (Second character of the Alpha-2 Country code defined by [ISO 3166])"),
    Field(55, 48, "3rd Contry Code (First character of the Alpha-2 Country code defined by [ISO 3166])"),
    Field(47, 40, "2nd Contry Code (Second character of the Alpha-2 Country code defined by [ISO 3166])"),
    Field(39, 32, "2nd Contry Code (First character of the Alpha-2 Country code defined by [ISO 3166])"),
    Field(31, 24, "1st Contry Code (Second character of the Alpha-2 Country code defined by [ISO 3166])"),
    Field(23, 16, "1st Contry Code (First character of the Alpha-2 Country code defined by [ISO 3166])"),
    Field(15, 8, "Reserved"),
    Field(7, 0, "Length"),
};
// The block is 104 bits: Length at offset 0, a reserved byte at 8, then code characters byte by
// byte from 16 up to 103. Each character is its own row, and the ASCII column shows it when
// printable.
constexpr FieldLayout kCountryCodesDataBlock{"Country codes data block", kCountryCodesDataBlockFields};

// Sink capabilities extended data block
constexpr FieldRecord kSinkCapabilitiesExtendedDataBlockFields[] = {
    Field(100, 96,
          "Sink Load Characteristics (Percent overload in 10% increments Values higher than 25 (11001b) are "
          "clipped to 250%. 00000b is the default)",
          V(133)),
    Field(95, 90, "Load Step (Reserved)"),
    Field(89, 88, "Load Step (Load Step)", V(114)),
    Field(87, 80, "SKEDB Version", V(134)),
    Field(79, 72, "HW Version"),
    Field(71, 64, "FW Version"),
    Field(63, 32, "XID"),
    Field(31, 16, "PID"),
    Field(15, 0, "VID"),
};
constexpr FieldLayout kSinkCapabilitiesExtendedDataBlock{"Sink capabilities extended data block",
                                                         kSinkCapabilitiesExtendedDataBlockFields};

// Extended control data block
constexpr FieldRecord kExtendedControlDataBlockFields[] = {
    Field(15, 8, "Data"),
    Field(7, 0, "Type", V(135)),
};
// The block is 16 bits. Type at offset 0 is described through V(135) and is walked before the
// untabled Data byte at offset 8.
constexpr FieldLayout kExtendedControlDataBlock{"Extended control data block",
                                                kExtendedControlDataBlockFields};

}  // namespace qv::catalogue

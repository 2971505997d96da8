// Layouts of the Vendor_Defined message objects: VDM headers, Discover Identity VDOs, SVID and mode lists,
// and the DisplayPort and TBT3 alternate-mode objects.

#include "core/pd/layout_catalogue.h"
#include "core/pd/layout_catalogue_build.h"

namespace qv::catalogue {

using build::Field;
using build::V;

// Unstructured VDM header
constexpr FieldRecord kUnstructuredVdmHeaderFields[] = {
    Field(31, 16, "Vendor ID (VID)"),
    Field(15, 15, "VDM Type", V(40)),
    Field(14, 0, "Available for Vendor Use"),
};
// Fields run from bit 31 down to 0 with no gaps or overlaps. Each Field's first argument is the
// high bit and the second the low bit, so Field(14, 0, ...) spans 15 bits.
constexpr FieldLayout kUnstructuredVdmHeader{"Unstructured VDM header", kUnstructuredVdmHeaderFields};

// Structured VDM header, version 1.0
constexpr FieldRecord kStructuredVdmHeaderV10Fields[] = {
    Field(31, 16, "Standard or Vendor ID (SVID)", V(41)),
    Field(15, 15, "VDM Type", V(40)),
    Field(14, 13, "Structured VDM Version", V(42)),
    Field(12, 11, "Reserved"),
    Field(10, 8, "Object Position"),
    Field(7, 6, "Command Type", V(43)),
    Field(5, 5, "Reserved"),
    Field(4, 0, "Command", V(44)),
};
constexpr FieldLayout kStructuredVdmHeaderV10{"Structured VDM header, version 1.0",
                                              kStructuredVdmHeaderV10Fields};

// Structured VDM header, version 2.x
constexpr FieldRecord kStructuredVdmHeaderV2xFields[] = {
    Field(31, 16, "Standard or Vendor ID (SVID)", V(41)),
    Field(15, 15, "VDM Type", V(40)),
    Field(14, 13, "Structured VDM Version (Major)", V(45)),
    Field(12, 11, "Structured VDM Version (Minor)", V(46)),
    Field(10, 8, "Object Position"),
    Field(7, 6, "Command Type", V(43)),
    Field(5, 5, "Reserved"),
    Field(4, 0, "Command", V(44)),
};
// This has the same bit boundaries as the 1.0 header. The two layouts differ only in how bits
// 14-11 are named and read, so any header word splits at the same places under either layout.
constexpr FieldLayout kStructuredVdmHeaderV2x{"Structured VDM header, version 2.x",
                                              kStructuredVdmHeaderV2xFields};

// Structured VDM header, version 2.x, mode commands
constexpr FieldRecord kStructuredVdmHeaderV2xModeCommandsFields[] = {
    Field(31, 16, "Standard or Vendor ID (SVID)", V(41)),
    Field(15, 15, "VDM Type", V(40)),
    Field(14, 13, "Structured VDM Version (Major)", V(45)),
    Field(12, 11, "Structured VDM Version (Minor)", V(46)),
    Field(10, 8, "Object Position", V(47)),
    Field(7, 6, "Command Type", V(43)),
    Field(5, 5, "Reserved"),
    Field(4, 0, "Command", V(44)),
};
// This matches the plain 2.x header except that Object Position, bits 10-8, carries a value
// argument. A three-bit field holds 0 to 7.
constexpr FieldLayout kStructuredVdmHeaderV2xModeCommands{"Structured VDM header, version 2.x, mode commands",
                                                          kStructuredVdmHeaderV2xModeCommandsFields};

// ID header, SOP, VDM version 1.0
constexpr FieldRecord kIdHeaderSopVdm10Fields[] = {
    Field(31, 31, "USB Communications Capable as USB Host"),
    Field(30, 30, "USB Communications Capable as a USB Device"),
    Field(29, 27, "Product Type (UFP)", V(48)),
    Field(26, 26, "Modal Operation Supported"),
    Field(25, 16, "Reserved"),
    Field(15, 0, "USB Vendor ID"),
};
// Bits 25-16 are one reserved run here. The 2.x ID header takes Product Type (DFP) at 25-23 and
// Connector Type at 22-21 out of it, leaving 20-16 reserved.
constexpr FieldLayout kIdHeaderSopVdm10{"ID header, SOP, VDM version 1.0", kIdHeaderSopVdm10Fields};

// ID header, SOP, VDM version 2.x
constexpr FieldRecord kIdHeaderSopVdm2xFields[] = {
    Field(31, 31, "USB Communications Capable as USB Host"),
    Field(30, 30, "USB Communications Capable as a USB Device"),
    Field(29, 27, "Product Type (UFP)", V(49)),
    Field(26, 26, "Modal Operation Supported"),
    Field(25, 23, "Product Type (DFP)", V(50)),
    Field(22, 21, "Connector Type", V(51)),
    Field(20, 16, "Reserved"),
    Field(15, 0, "USB Vendor ID"),
};
// Product Type (UFP) keeps bits 29-27 but takes a different value argument than in the 1.0 header,
// so the same three bits read differently by version.
constexpr FieldLayout kIdHeaderSopVdm2x{"ID header, SOP, VDM version 2.x", kIdHeaderSopVdm2xFields};

// ID header, cable plug, VDM version 1.0
constexpr FieldRecord kIdHeaderCablePlugVdm10Fields[] = {
    Field(31, 31, "USB Communications Capable as USB Host"),
    Field(30, 30, "USB Communications Capable as a USB Device"),
    Field(29, 27, "Product Type (Cable Plug)", V(52)),
    Field(26, 26, "Modal Operation Supported"),
    Field(25, 16, "Reserved"),
    Field(15, 0, "USB Vendor ID"),
};
// These are the same positions as the SOP 1.0 ID header. Only the product type's label and value
// argument differ.
constexpr FieldLayout kIdHeaderCablePlugVdm10{"ID header, cable plug, VDM version 1.0",
                                              kIdHeaderCablePlugVdm10Fields};

// ID header, cable plug, VDM version 2.x
constexpr FieldRecord kIdHeaderCablePlugVdm2xFields[] = {
    Field(31, 31, "USB Communications Capable as USB Host"),
    Field(30, 30, "USB Communications Capable as a USB Device"),
    Field(29, 27, "Product Type (Cable Plug)", V(53)),
    Field(26, 26, "Modal Operation Supported"),
    Field(25, 23, "Product Type (DFP)", V(50)),
    Field(22, 21, "Connector Type", V(51)),
    Field(20, 16, "Reserved"),
    Field(15, 0, "USB Vendor ID"),
};
// This is the cable plug counterpart of the SOP 2.x ID header, with identical boundaries. Product
// Type (DFP) and Connector Type take the same value arguments as in the SOP form.
constexpr FieldLayout kIdHeaderCablePlugVdm2x{"ID header, cable plug, VDM version 2.x",
                                              kIdHeaderCablePlugVdm2xFields};

// Cert stat VDO
constexpr FieldRecord kCertStatVdoFields[] = {
    Field(31, 0, "XID"),
};
// A single field covers the whole 32-bit object.
constexpr FieldLayout kCertStatVdo{"Cert stat VDO", kCertStatVdoFields};

// Product VDO
constexpr FieldRecord kProductVdoFields[] = {
    Field(31, 16, "USB Product ID"),
    Field(15, 0, "bcdDevice"),
};
// The object splits into two 16-bit halves: the product ID in the top half and bcdDevice in the
// bottom.
constexpr FieldLayout kProductVdo{"Product VDO", kProductVdoFields};

// UFP VDO, version 0
constexpr FieldRecord kUfpVdoV0Fields[] = {
    Field(31, 29, "UFP VDO Version", V(54)),
    Field(28, 28, "Reserved"),
    Field(27, 27, "Device Capability (USB4 Device Capable)"),
    Field(26, 26, "Device Capability (USB 3.2 Device Capable)"),
    Field(25, 25, "Device Capability (USB 2.0 Device Capable (Billboard only))"),
    Field(24, 24, "Device Capability (USB 2.0 Device Capable)"),
    Field(23, 6, "Reserved"),
    Field(5, 5,
          "Alternate Modes (Supports Alternate Modes that do not reconfigure the signals on the USB Type-C "
          "connector)"),
    Field(4, 4,
          "Alternate Modes (Supports Alternate Modes that reconfigure the signals on the USB Type-C "
          "connector except for TBT3)"),
    Field(3, 3, "Alternate Modes (Supports TBT3 Alternate Mode)"),
    Field(2, 0, "USB Highest Speed", V(55)),
};
// Bits 23-6 form one 18-bit reserved field. The later UFP VDO layouts cut Connector Type, and from
// version 3 the VCONN and VBUS fields, out of this range.
constexpr FieldLayout kUfpVdoV0{"UFP VDO, version 0", kUfpVdoV0Fields};

// UFP VDO, versions 1-2
constexpr FieldRecord kUfpVdoV1To2Fields[] = {
    Field(31, 29, "UFP VDO Version", V(54)),
    Field(28, 28, "Reserved"),
    Field(27, 27, "Device Capability (USB4 Device Capable)"),
    Field(26, 26, "Device Capability (USB 3.2 Device Capable)"),
    Field(25, 25, "Device Capability (USB 2.0 Device Capable (Billboard only))"),
    Field(24, 24, "Device Capability (USB 2.0 Device Capable)"),
    Field(23, 22, "Connector Type", V(56)),
    Field(21, 6, "Reserved"),
    Field(5, 5,
          "Alternate Modes (Supports Alternate Modes that do not reconfigure the signals on the USB Type-C "
          "connector)"),
    Field(4, 4,
          "Alternate Modes (Supports Alternate Modes that reconfigure the signals on the USB Type-C "
          "connector except for TBT3)"),
    Field(3, 3, "Alternate Modes (Supports TBT3 Alternate Mode)"),
    Field(2, 0, "USB Highest Speed", V(55)),
};
// Versions 1 and 2 share this layout. The only change from version 0 is Connector Type at bits
// 23-22, which shrinks the reserved run to 21-6.
constexpr FieldLayout kUfpVdoV1To2{"UFP VDO, versions 1-2", kUfpVdoV1To2Fields};

// UFP VDO, version 3 and above
constexpr FieldRecord kUfpVdoV3UpFields[] = {
    Field(31, 29, "UFP VDO Version", V(54)),
    Field(28, 28, "Reserved"),
    Field(27, 27, "Device Capability (USB4 Device Capable)"),
    Field(26, 26, "Device Capability (USB 3.2 Device Capable)"),
    Field(25, 25, "Device Capability (USB 2.0 Device Capable (Billboard only))"),
    Field(24, 24, "Device Capability (USB 2.0 Device Capable)"),
    Field(23, 22, "Connector Type (Legacy)"),
    Field(21, 11, "Reserved"),
    Field(10, 8, "VCONN Power", V(57)),
    Field(7, 7, "VCONN Required", V(58)),
    Field(6, 6, "VBUS Required", V(59)),
    Field(5, 5,
          "Alternate Modes (Supports Alternate Modes that do not reconfigure the signals on the USB Type-C "
          "connector)"),
    Field(4, 4,
          "Alternate Modes (Supports Alternate Modes that reconfigure the signals on the USB Type-C "
          "connector except for TBT3)"),
    Field(3, 3, "Alternate Modes (Supports TBT3 Alternate Mode)"),
    Field(2, 0, "USB Highest Speed", V(55)),
};
// From version 3, bits 23-22 keep their place but are labelled Legacy and take no value argument.
// Bits 10-6 gain VCONN Power (three bits, 0 to 7), VCONN Required and VBUS Required, and the
// reserved run shrinks to 21-11.
constexpr FieldLayout kUfpVdoV3Up{"UFP VDO, version 3 and above", kUfpVdoV3UpFields};

// UFP VDO 2
constexpr FieldRecord kUfpVdo2Fields[] = {
    Field(31, 30, "Reserved"), Field(29, 23, "USB4 Min Power", V(60)), Field(22, 16, "USB4 Max Power", V(60)),
    Field(15, 14, "Reserved"), Field(13, 7, "USB3 Min Power", V(60)),  Field(6, 0, "USB3 Max Power", V(60)),
};
// There are two pairs of seven-bit power fields, each holding 0 to 127, after two-bit reserved
// gaps at 31-30 and 15-14. All four power fields take the same value argument.
constexpr FieldLayout kUfpVdo2{"UFP VDO 2", kUfpVdo2Fields};

// DFP VDO, version 0
constexpr FieldRecord kDfpVdoV0Fields[] = {
    Field(31, 29, "DFP VDO Version", V(61)),
    Field(28, 27, "Reserved"),
    Field(26, 26, "Host Capability (USB4 Host Capable)"),
    Field(25, 25, "Host Capability (USB3.2 Host Capable)"),
    Field(24, 24, "Host Capability (USB2.0 Host Capable)"),
    Field(23, 5, "Reserved"),
    Field(4, 0, "Port Number"),
};
// Port Number is five bits and holds 0 to 31. Bits 23-5 are reserved in this version.
constexpr FieldLayout kDfpVdoV0{"DFP VDO, version 0", kDfpVdoV0Fields};

// DFP VDO, version 1
constexpr FieldRecord kDfpVdoV1Fields[] = {
    Field(31, 29, "DFP VDO Version", V(61)),
    Field(28, 27, "Reserved"),
    Field(26, 26, "Host Capability (USB4 Host Capable)"),
    Field(25, 25, "Host Capability (USB3.2 Host Capable)"),
    Field(24, 24, "Host Capability (USB2.0 Host Capable)"),
    Field(23, 22, "Connector Type", V(56)),
    Field(21, 5, "Reserved"),
    Field(4, 0, "Port Number"),
};
// Version 1 adds Connector Type at 23-22 with the same value argument as UFP VDO versions 1-2.
constexpr FieldLayout kDfpVdoV1{"DFP VDO, version 1", kDfpVdoV1Fields};

// DFP VDO, version 2 and above
constexpr FieldRecord kDfpVdoV2UpFields[] = {
    Field(31, 29, "DFP VDO Version", V(61)),
    Field(28, 27, "Reserved"),
    Field(26, 26, "Host Capability (USB4 Host Capable)"),
    Field(25, 25, "Host Capability (USB3.2 Host Capable)"),
    Field(24, 24, "Host Capability (USB2.0 Host Capable)"),
    Field(23, 22, "Connector Type (Legacy)"),
    Field(21, 5, "Reserved"),
    Field(4, 0, "Port Number"),
};
// The positions match version 1, but Connector Type is labelled Legacy and takes no value
// argument. UFP VDO makes the same change at version 3.
constexpr FieldLayout kDfpVdoV2Up{"DFP VDO, version 2 and above", kDfpVdoV2UpFields};

// AMA VDO, VDM version 1.0
constexpr FieldRecord kAmaVdoVdm10Fields[] = {
    Field(31, 28, "HW Version"),
    Field(27, 24, "Firmware Version"),
    Field(23, 12, "Reserved"),
    Field(11, 11, "SSTX1 Directionality Support", V(62)),
    Field(10, 10, "SSTX2 Directionality Support", V(62)),
    Field(9, 9, "SSRX1 Directionality Support", V(62)),
    Field(8, 8, "SSRX2 Directionality Support", V(62)),
    Field(7, 5, "VCONN power", V(57)),
    Field(4, 4, "VCONN required"),
    Field(3, 3, "VBUS required"),
    Field(2, 0, "USB SuperSpeed Signaling Support", V(63)),
};
// The 1.0 AMA object has four one-bit directionality fields at 11-8. VCONN required and VBUS
// required take no value argument here, unlike their UFP VDO version 3 counterparts.
constexpr FieldLayout kAmaVdoVdm10{"AMA VDO, VDM version 1.0", kAmaVdoVdm10Fields};

// AMA VDO, VDM version 2.x
constexpr FieldRecord kAmaVdoVdm2xFields[] = {
    Field(31, 28, "HW Version"),         Field(27, 24, "Firmware Version"),
    Field(23, 21, "VDO Version", V(64)), Field(20, 8, "Reserved"),
    Field(7, 5, "VCONN power", V(57)),   Field(4, 4, "VCONN required"),
    Field(3, 3, "VBUS required"),        Field(2, 0, "USB Highest Speed", V(63)),
};
// The 2.x AMA object folds the directionality bits into a wider reserved run, 20-8, and adds a
// three-bit VDO Version at 23-21. Bits 2-0 are renamed USB Highest Speed but keep the 1.0 value
// argument.
constexpr FieldLayout kAmaVdoVdm2x{"AMA VDO, VDM version 2.x", kAmaVdoVdm2xFields};

// VPD VDO
constexpr FieldRecord kVpdVdoFields[] = {
    Field(31, 28, "HW Version"),
    Field(27, 24, "Firmware Version"),
    Field(23, 21, "VDO Version", V(64)),
    Field(20, 17, "Reserved"),
    Field(16, 15, "Maximum VBUS Voltage", V(65)),
    Field(14, 14, "Charge Through Current Support", V(66)),
    Field(13, 13, "Reserved"),
    Field(12, 7, "VBUS Impedance"),
    Field(6, 1, "Ground Impedance"),
    Field(0, 0, "Charge Through Support", V(67)),
};
// Both impedance fields are six bits, 12-7 and 6-1, each holding 0 to 63, and take no value
// argument. Bit 0 on its own is Charge Through Support.
constexpr FieldLayout kVpdVdo{"VPD VDO", kVpdVdoFields};

// Passive cable VDO, VDM version 1.0
constexpr FieldRecord kPassiveCableVdoVdm10Fields[] = {
    Field(31, 28, "HW Version"),
    Field(27, 24, "Firmware Version"),
    Field(23, 20, "Reserved"),
    Field(19, 18, "USB Type-C plug to USB Type-A/B/C/Captive", V(68)),
    Field(17, 17, "Reserved"),
    Field(16, 13, "Cable Latency", V(69)),
    Field(12, 11, "Cable Termination Type", V(70)),
    Field(10, 10, "SSTX1 Directionality Support", V(62)),
    Field(9, 9, "SSTX2 Directionality Support", V(62)),
    Field(8, 8, "SSRX1 Directionality Support", V(62)),
    Field(7, 7, "SSRX2 Directionality Support", V(62)),
    Field(6, 5, "VBUS Current Handling Capability", V(71)),
    Field(4, 4, "VBUS through cable"),
    Field(3, 3, "Reserved"),
    Field(2, 0, "USB SuperSpeed Signaling Support", V(72)),
};
// Cable Latency is four bits, 16-13, so it holds 0 to 15. VBUS Current Handling at 6-5 is two bits
// and holds 0 to 3.
constexpr FieldLayout kPassiveCableVdoVdm10{"Passive cable VDO, VDM version 1.0",
                                            kPassiveCableVdoVdm10Fields};

// Passive cable VDO, VDM version 2.x
constexpr FieldRecord kPassiveCableVdoVdm2xFields[] = {
    Field(31, 28, "HW Version"),
    Field(27, 24, "Firmware Version"),
    Field(23, 21, "VDO Version", V(64)),
    Field(20, 20, "Reserved"),
    Field(19, 18, "USB Type-C plug to USB Type-C/Captive", V(73)),
    Field(17, 17, "EPR Mode Capable", V(74)),
    Field(16, 13, "Cable Latency", V(69)),
    Field(12, 11, "Cable Termination Type", V(70)),
    Field(10, 9, "Maximum VBUS Voltage", V(65)),
    Field(8, 7, "Reserved"),
    Field(6, 5, "VBUS Current Handling Capability", V(71)),
    Field(4, 3, "Reserved"),
    Field(2, 0, "USB Highest Speed", V(55)),
};
// The 2.x passive cable replaces the four directionality bits with Maximum VBUS Voltage at 10-9
// and reserved bits 8-7. It also adds EPR Mode Capable at bit 17 and a VDO Version at 23-21.
constexpr FieldLayout kPassiveCableVdoVdm2x{"Passive cable VDO, VDM version 2.x",
                                            kPassiveCableVdoVdm2xFields};

// Active cable VDO, VDM version 1.0
constexpr FieldRecord kActiveCableVdoVdm10Fields[] = {
    Field(31, 28, "HW Version"),
    Field(27, 24, "Firmware Version"),
    Field(23, 20, "Reserved"),
    Field(19, 18, "USB Type-C plug to USB Type-A/B/C/Captive", V(68)),
    Field(17, 17, "Reserved"),
    Field(16, 13, "Cable Latency", V(75)),
    Field(12, 11, "Cable Termination Type", V(76)),
    Field(10, 10, "SSTX1 Directionality Support", V(62)),
    Field(9, 9, "SSTX2 Directionality Support", V(62)),
    Field(8, 8, "SSRX1 Directionality Support", V(62)),
    Field(7, 7, "SSRX2 Directionality Support", V(62)),
    Field(6, 5, "VBUS Current Handling Capability", V(71)),
    Field(4, 4, "VBUS Through Cable"),
    Field(3, 3, "SOP” Controller Present"),
    Field(2, 0, "USB SuperSpeed Signaling Support", V(72)),
};
// The boundaries match the passive cable 1.0 layout bit for bit. Cable Latency and Cable
// Termination Type take different value arguments, and bit 3 is a controller-present flag rather
// than reserved.
constexpr FieldLayout kActiveCableVdoVdm10{"Active cable VDO, VDM version 1.0", kActiveCableVdoVdm10Fields};

// Active cable VDO 1, VDM version 2.x
constexpr FieldRecord kActiveCableVdo1Vdm2xFields[] = {
    Field(31, 28, "HW Version"),
    Field(27, 24, "Firmware Version"),
    Field(23, 21, "VDO Version", V(64)),
    Field(20, 20, "Reserved"),
    Field(19, 18, "Connector Type", V(73)),
    Field(17, 17, "EPR Mode Capable", V(74)),
    Field(16, 13, "Cable Latency", V(75)),
    Field(12, 11, "Cable Termination Type", V(76)),
    Field(10, 9, "Maximum VBUS Voltage", V(65)),
    Field(8, 8, "SBU Supported"),
    Field(7, 7, "SBU Type", V(77)),
    Field(6, 5, "VBUS Current Handling Capability", V(71)),
    Field(4, 4, "VBUS Through Cable"),
    Field(3, 3, "SOP\" Controller Present"),
    Field(2, 0, "USB Highest Speed (or Reserved)", V(55)),
};
// SBU Supported and SBU Type sit at bits 8 and 7, where the passive 2.x layout has reserved bits.
// The rest follows the passive 2.x boundaries, with bits 4 and 3 split into two flags.
constexpr FieldLayout kActiveCableVdo1Vdm2x{"Active cable VDO 1, VDM version 2.x",
                                            kActiveCableVdo1Vdm2xFields};

// Active cable VDO 2
constexpr FieldRecord kActiveCableVdo2Fields[] = {
    Field(31, 24, "Maximum Operating Temperature"),
    Field(23, 16, "Shutdown Temperature"),
    Field(15, 15, "Reserved"),
    Field(14, 12, "U3/CLd Power", V(78)),
    Field(11, 11, "U3 to U0 transition mode", V(79)),
    Field(10, 10, "Physical connection (or Reserved)", V(80)),
    Field(9, 9, "Active element (or Reserved)", V(81)),
    Field(8, 8, "USB4 Supported (or Reserved)", V(82)),
    Field(7, 6, "USB 2.0 Hub Hops Consumed"),
    Field(5, 5, "USB 2.0 Supported", V(83)),
    Field(4, 4, "USB 3.2 Supported", V(84)),
    Field(3, 3, "USB Lanes Supported", V(85)),
    Field(2, 2, "Optically Isolated Active Cable (or Reserved)", V(86)),
    Field(1, 1, "USB4 Asymmetric Mode Supported"),
    Field(0, 0, "USB Gen", V(87)),
};
// Every bit from 31 to 0 is assigned. The two temperature fields are full bytes holding 0 to 255
// and take no value argument.
constexpr FieldLayout kActiveCableVdo2{"Active cable VDO 2", kActiveCableVdo2Fields};

// SVID list
constexpr FieldRecord kSvidListFields[] = {
    Field(111, 96, "SVID7", V(41)), Field(95, 80, "SVID4", V(41)), Field(79, 64, "SVID5", V(41)),
    Field(63, 48, "SVID2", V(41)),  Field(47, 32, "SVID3", V(41)), Field(31, 16, "SVID0", V(41)),
    Field(15, 0, "SVID1", V(41)),
};
// Seven 16-bit slots cover bits 111-0, 112 bits in all, so these ranges span several 32-bit
// objects rather than one.
constexpr FieldLayout kSvidList{"SVID list", kSvidListFields};

// Mode list
constexpr FieldRecord kModeListFields[] = {
    Field(127, 96, "Mode4"),
    Field(95, 64, "Mode3"),
    Field(63, 32, "Mode2"),
    Field(31, 0, "Mode1"),
};
// Four 32-bit slots cover bits 127-0, with Mode1 in the lowest 32 bits and Mode4 in the highest.
constexpr FieldLayout kModeList{"Mode list", kModeListFields};

// DisplayPort capabilities VDO
// A VDO is one 32-bit object: its reserved top ends at bit 31 (bits past it belong to the next object).
constexpr FieldRecord kDisplayPortCapabilitiesVdoFields[] = {
    Field(31, 24, "Reserved"),
    Field(23, 16, "UFP_D Pin Assignments Supported", V(88)),
    Field(15, 8, "DFP_D Pin Assignments Supported", V(89)),
    Field(7, 7, "USB r2.0 Signaling Not Used", V(90)),
    Field(6, 6, "Receptacle Indication", V(91)),
    Field(5, 2, "Signaling for Transport of DisplayPort Protocol", V(92)),
    Field(1, 0, "Port Capability", V(93)),
};
// The two pin-assignment bytes, 23-16 and 15-8, take different value arguments, and each byte
// holds up to eight assignment bits.
constexpr FieldLayout kDisplayPortCapabilitiesVdo{"DisplayPort capabilities VDO",
                                                  kDisplayPortCapabilitiesVdoFields};

// TBT3 discover modes VDO, SOP
constexpr FieldRecord kTbt3DiscoverModesVdoSopFields[] = {
    Field(31, 30, "Reserved for legacy use"), Field(29, 27, "Reserved"),
    Field(26, 26, "Intel defined"),           Field(25, 17, "Reserved"),
    Field(16, 16, "TBT Adapter", V(94)),      Field(15, 0, "TBT Alternate Mode", V(95)),
};
// TBT Alternate Mode fills the low 16 bits. Only bit 26 and bit 16 carry single flags above it.
constexpr FieldLayout kTbt3DiscoverModesVdoSop{"TBT3 discover modes VDO, SOP",
                                               kTbt3DiscoverModesVdoSopFields};

// TBT3 discover modes VDO, cable plug
constexpr FieldRecord kTbt3DiscoverModesVdoCablePlugFields[] = {
    Field(31, 26, "Reserved"),
    Field(25, 25, "Active_Passive", V(96)),
    Field(24, 24, "Reserved"),
    Field(23, 23, "Active Cable Plug Link Training", V(97)),
    Field(22, 22, "Re-timer", V(98)),
    Field(21, 21, "Cable Type", V(99)),
    Field(20, 19, "TBT_Rounded_Support", V(100)),
    Field(18, 16, "Cable Speed", V(101)),
    Field(15, 0, "TBT Alternate Mode", V(95)),
};
// This shares only the reserved top bits and the low 16-bit mode field with the SOP form. Bits
// 25-16 carry cable attributes instead of the adapter bit.
constexpr FieldLayout kTbt3DiscoverModesVdoCablePlug{"TBT3 discover modes VDO, cable plug",
                                                     kTbt3DiscoverModesVdoCablePlugFields};

// Enter mode objects
constexpr FieldRecord kEnterModeObjectsFields[] = {
    Field(127, 96, "Mode Specific"),
    Field(95, 64, "Mode Specific"),
    Field(63, 32, "Mode Specific"),
    Field(31, 0, "Mode Specific"),
};
// This is the same four-slot, 128-bit shape as the mode list. All slots share one label and differ
// only by bit range.
constexpr FieldLayout kEnterModeObjects{"Enter mode objects", kEnterModeObjectsFields};

// TBT3 enter mode VDO
constexpr FieldRecord kTbt3EnterModeVdoFields[] = {
    Field(31, 30, "Reserved for legacy use"),
    Field(29, 27, "Reserved"),
    Field(26, 26, "Intel Defined"),
    Field(25, 25, "Active_Passive", V(96)),
    Field(24, 24, "TBT Adapter", V(94)),
    Field(23, 23, "Active Cable Plug Link Training", V(97)),
    Field(22, 22, "Re-timer", V(98)),
    Field(21, 21, "Cable Type", V(99)),
    Field(20, 19, "TBT_Rounded_Support", V(100)),
    Field(18, 16, "Cable Speed", V(101)),
    Field(15, 0, "TBT Alternate Mode", V(95)),
};
// The adapter bit sits at 24 here, not at 16 as in the SOP discover-modes VDO. The cable fields
// keep their cable-plug positions at 25 and 23-16.
constexpr FieldLayout kTbt3EnterModeVdo{"TBT3 enter mode VDO", kTbt3EnterModeVdoFields};

// Attention objects
constexpr FieldRecord kAttentionObjectsFields[] = {
    Field(127, 96, "Mode Specific"),
    Field(95, 64, "Mode Specific"),
    Field(63, 32, "Mode Specific"),
    Field(31, 0, "Mode Specific"),
};
// This is the same four-slot, 128-bit shape as the enter mode objects, with one shared label.
constexpr FieldLayout kAttentionObjects{"Attention objects", kAttentionObjectsFields};

// DisplayPort status VDO
constexpr FieldRecord kDisplayPortStatusVdoFields[] = {
    Field(31, 9, "Reserved"),
    Field(8, 8, "IRQ_HPD", V(102)),
    Field(7, 7, "HPD State", V(103)),
    Field(6, 6, "Exit DisplayPort Mode Request", V(104)),
    Field(5, 5, "USB Configuration Request", V(105)),
    Field(4, 4, "Multi-function Preferred", V(106)),
    Field(3, 3, "Enabled", V(107)),
    Field(2, 2, "Power Low", V(108)),
    Field(1, 0, "DFP_D/UFP_D Connected", V(109)),
};
// Only bits 8-0 carry meaning. Bits 31-9 form one 23-bit reserved field.
constexpr FieldLayout kDisplayPortStatusVdo{"DisplayPort status VDO", kDisplayPortStatusVdoFields};

// DisplayPort configurations VDO
constexpr FieldRecord kDisplayPortConfigurationsVdoFields[] = {
    Field(31, 16, "Reserved"),
    Field(15, 8, "Configure UFP_U Pin Assignment", V(89)),
    Field(7, 6, "Reserved"),
    Field(5, 2, "Signaling for Transport of DisplayPort Protocol", V(110)),
    Field(1, 0, "Select Configuration", V(111)),
};
// Bits 7-6 are reserved between the pin-assignment byte at 15-8 and the signaling field at 5-2.
// Select Configuration is two bits and holds 0 to 3.
constexpr FieldLayout kDisplayPortConfigurationsVdo{"DisplayPort configurations VDO",
                                                    kDisplayPortConfigurationsVdoFields};

}  // namespace qv::catalogue

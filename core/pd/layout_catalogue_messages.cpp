// Layouts of the message headers and of the data objects of data messages other than Vendor_Defined.

#include "core/pd/layout_catalogue.h"
#include "core/pd/layout_catalogue_build.h"

namespace qv::catalogue {

using build::Field;
using build::V;

// SOP header, revision 1.0/2.0
constexpr FieldRecord kSopHeaderRev20Fields[] = {
    Field(111, 80, "Data Object #3"),
    Field(79, 48, "Data Object #2"),
    Field(47, 16, "Data Object #1"),
    Field(15, 15, "Reserved"),
    Field(14, 12, "Number of Data Objects"),
    Field(11, 9, "MessageID"),
    Field(8, 8, "Port Power Role", V(7)),
    Field(7, 6, "Specification Revision", V(8)),
    Field(5, 5, "Port Data Role", V(9)),
    Field(4, 4, "Reserved"),
    Field(3, 0, "Message Type", &kMessageClassNames),
};
// Pairs the title with the field array. The fields run from bit 111 down to bit 0 with no gap: a
// 16-bit header in bits 15..0, then three 32-bit data objects at 47..16, 79..48 and 111..80.
// Message Type is four bits (3..0), so it holds 0 to 15, and bit 4 stays reserved.
constexpr FieldLayout kSopHeaderRev20{"SOP header, revision 1.0/2.0", kSopHeaderRev20Fields};

// SOP header, revision 3.x
constexpr FieldRecord kSopHeaderRev3xFields[] = {
    Field(111, 80, "Data Object #3"),        Field(79, 48, "Data Object #2"),
    Field(47, 16, "Data Object #1"),         Field(15, 15, "Extended", V(10)),
    Field(14, 12, "Number of Data Objects"), Field(11, 9, "MessageID"),
    Field(8, 8, "Port Power Role", V(7)),    Field(7, 6, "Specification Revision", V(8)),
    Field(5, 5, "Port Data Role", V(9)),     Field(4, 0, "Message Type", &kMessageClassNames),
};
// Differs from the revision 1.0/2.0 layout in two places only. Bit 15 becomes Extended, and
// Message Type widens to five bits (4..0), taking over the old reserved bit 4, so it ranges 0 to
// 31.
constexpr FieldLayout kSopHeaderRev3x{"SOP header, revision 3.x", kSopHeaderRev3xFields};

// SOP header, revision 3.x, extended
constexpr FieldRecord kSopHeaderRev3xExtendedFields[] = {
    Field(2111, 32, "Extended Data"),
    Field(31, 31, "Chunked"),
    Field(30, 27, "Chunk Number"),
    Field(26, 26, "Request Chunk"),
    Field(25, 25, "Reserved"),
    Field(24, 16, "Data Size"),
    Field(15, 15, "Extended", V(10)),
    Field(14, 12, "Number of Data Objects"),
    Field(11, 9, "MessageID"),
    Field(8, 8, "Port Power Role", V(7)),
    Field(7, 6, "Specification Revision", V(8)),
    Field(5, 5, "Port Data Role", V(9)),
    Field(4, 0, "Message Type", &kMessageClassNames),
};
// Keeps the 16 header bits of the 3.x layout and places above them, in bits 31..16, the five
// fields that kExtendedMessageHeader holds at 15..0, each moved up by 16. For example, Data Size
// 8..0 becomes 24..16. Extended Data spans 2111..32, which is 2080 bits or 260 bytes, while the
// nine-bit Data Size can name at most 511.
constexpr FieldLayout kSopHeaderRev3xExtended{"SOP header, revision 3.x, extended",
                                              kSopHeaderRev3xExtendedFields};

// Cable plug header, revision 1.0/2.0
constexpr FieldRecord kCablePlugHeaderRev20Fields[] = {
    Field(111, 80, "Data Object #3"),
    Field(79, 48, "Data Object #2"),
    Field(47, 16, "Data Object #1"),
    Field(15, 15, "Reserved"),
    Field(14, 12, "Number of Data Objects"),
    Field(11, 9, "MessageID"),
    Field(8, 8, "Cable Plug", V(11)),
    Field(7, 6, "Specification Revision", V(8)),
    Field(5, 5, "Reserved"),
    Field(4, 4, "Reserved"),
    Field(3, 0, "Message Type", &kMessageClassNames),
};
// Same bit ranges as the SOP revision 1.0/2.0 header. Bit 8 becomes Cable Plug with V(11) instead
// of V(7), and bit 5, Port Data Role there, is reserved. Bits 5 and 4 stay as two separate one-bit
// reserved fields.
constexpr FieldLayout kCablePlugHeaderRev20{"Cable plug header, revision 1.0/2.0",
                                            kCablePlugHeaderRev20Fields};

// Cable plug header, revision 3.x
constexpr FieldRecord kCablePlugHeaderRev3xFields[] = {
    Field(111, 80, "Data Object #3"),
    Field(79, 48, "Data Object #2"),
    Field(47, 16, "Data Object #1"),
    Field(15, 15, "Extended", V(10)),
    Field(14, 12, "Number of Data Objects"),
    Field(11, 9, "MessageID"),
    Field(8, 8, "Cable Plug", V(11)),
    Field(7, 6, "Specification Revision", V(8)),
    Field(5, 5, "Reserved"),
    Field(4, 0, "Message Type", &kMessageClassNames),
};
// Mirrors the SOP revision 3.x header bit for bit, with Cable Plug at bit 8 and bit 5 reserved.
// Extended at bit 15 and the five-bit Message Type carry the same V(10) and kMessageClassNames as
// the SOP form.
constexpr FieldLayout kCablePlugHeaderRev3x{"Cable plug header, revision 3.x", kCablePlugHeaderRev3xFields};

// Cable plug header, revision 3.x, extended
constexpr FieldRecord kCablePlugHeaderRev3xExtendedFields[] = {
    Field(2111, 32, "Extended Data"),
    Field(31, 31, "Chunked"),
    Field(30, 27, "Chunk Number"),
    Field(26, 26, "Request Chunk"),
    Field(25, 25, "Reserved"),
    Field(24, 16, "Data Size"),
    Field(15, 15, "Extended", V(10)),
    Field(14, 12, "Number of Data Objects"),
    Field(11, 9, "MessageID"),
    Field(8, 8, "Cable Plug", V(11)),
    Field(7, 6, "Specification Revision", V(8)),
    Field(5, 5, "Reserved"),
    Field(4, 0, "Message Type", &kMessageClassNames),
};
// The low 16 bits match the 3.x cable plug layout, while bits 31..16 and 2111..32 match the SOP
// extended layout. A change to the chunking fields has to be repeated in both extended layouts and
// in kExtendedMessageHeader to keep the three aligned.
constexpr FieldLayout kCablePlugHeaderRev3xExtended{"Cable plug header, revision 3.x, extended",
                                                    kCablePlugHeaderRev3xExtendedFields};

// Extended message header
constexpr FieldRecord kExtendedMessageHeaderFields[] = {
    Field(15, 15, "Chunked"), Field(14, 11, "Chunk Number"), Field(10, 10, "Request Chunk"),
    Field(9, 9, "Reserved"),  Field(8, 0, "Data Size"),
};
// The 16-bit extended message header on its own, numbered from bit 0. Chunk Number is four bits (0
// to 15) and Data Size nine bits (0 to 511). For example, 0x8005 sets Chunked, has Chunk Number 0
// and gives a Data Size of 5.
constexpr FieldLayout kExtendedMessageHeader{"Extended message header", kExtendedMessageHeaderFields};

// Fixed PDO, source, revision 2.0
constexpr FieldRecord kFixedPdoSourceRev20Fields[] = {
    Field(31, 30, "Fixed supply", V(12)),
    Field(29, 29, "Dual-Role Power"),
    Field(28, 28, "USB Suspend Supported"),
    Field(27, 27, "Unconstrained Powered"),
    Field(26, 26, "USB Communications Capable"),
    Field(25, 25, "Dual-Role Data"),
    Field(24, 22, "Reserved"),
    Field(21, 20, "Peak Current"),
    Field(19, 10, "Voltage in 50mV units", V(13)),
    Field(9, 0, "Maximum Current in 10mA units", V(14)),
};
// The fields cover bits 31..0 without gaps, and the supply type in 31..30 carries V(12) where the
// 3.x source PDOs carry V(15). Voltage is ten bits of 50 mV, so a raw 100 reads as 5 V and 1023 as
// 51.15 V. Current is ten bits of 10 mA, so 300 reads as 3 A.
constexpr FieldLayout kFixedPdoSourceRev20{"Fixed PDO, source, revision 2.0", kFixedPdoSourceRev20Fields};

// Fixed PDO, source, revision 3.x
constexpr FieldRecord kFixedPdoSourceRev3xFields[] = {
    Field(31, 30, "Fixed supply", V(15)),
    Field(29, 29, "Dual-Role Power"),
    Field(28, 28, "USB Suspend Supported"),
    Field(27, 27, "Unconstrained Powered"),
    Field(26, 26, "USB Communications Capable"),
    Field(25, 25, "Dual-Role Data"),
    Field(24, 24, "Unchunked Extended Messages Supported"),
    Field(23, 23, "EPR Mode Capable"),
    Field(22, 22, "Reserved"),
    Field(21, 20, "Peak Current"),
    Field(19, 10, "Voltage in 50mV units", V(13)),
    Field(9, 0, "Maximum Current in 10mA units", V(14)),
};
// Same as the revision 2.0 fixed source PDO except for two changes. Bits 24 and 23, reserved
// there, carry Unchunked Extended Messages Supported and EPR Mode Capable, leaving only bit 22
// reserved. The supply type uses V(15).
constexpr FieldLayout kFixedPdoSourceRev3x{"Fixed PDO, source, revision 3.x", kFixedPdoSourceRev3xFields};

// Battery PDO, source
constexpr FieldRecord kBatteryPdoSourceFields[] = {
    Field(31, 30, "Battery", V(15)),
    Field(29, 20, "Maximum Voltage in 50mV units", V(13)),
    Field(19, 10, "Minimum Voltage in 50mV units", V(13)),
    Field(9, 0, "Maximum Allowable Power in 250mW units", V(16)),
};
// One layout with no revision split. Both voltage limits are ten-bit 50 mV fields with V(13), like
// the fixed PDO voltage. Power is ten bits of 250 mW, so 60 reads as 15 W and 1023 as 255.75 W.
constexpr FieldLayout kBatteryPdoSource{"Battery PDO, source", kBatteryPdoSourceFields};

// Variable PDO, source
constexpr FieldRecord kVariablePdoSourceFields[] = {
    Field(31, 30, "Variable Supply (non-Battery)", V(15)),
    Field(29, 20, "Maximum Voltage in 50mV units", V(13)),
    Field(19, 10, "Minimum Voltage in 50mV units", V(13)),
    Field(9, 0, "Maximum Current in 10mA units", V(14)),
};
// Shares the bit ranges of the battery PDO. Only the low ten bits change, from power to current in
// 10 mA units with V(14), the argument the fixed PDO current uses, so 150 reads as 1.5 A.
constexpr FieldLayout kVariablePdoSource{"Variable PDO, source", kVariablePdoSourceFields};

// SPR PPS APDO, source
constexpr FieldRecord kSprPpsApdoSourceFields[] = {
    Field(31, 30, "Augmented Power Data Object (APDO)", V(15)),
    Field(29, 28, "SPR Programmable Power Supply", V(17)),
    Field(27, 27, "PPS Power Limited"),
    Field(26, 25, "Reserved"),
    Field(24, 17, "Maximum Voltage in 100mV increments", V(18)),
    Field(16, 16, "Reserved"),
    Field(15, 8, "Minimum Voltage in 100mV increments", V(18)),
    Field(7, 7, "Reserved"),
    Field(6, 0, "Maximum Current in 50mA increments", V(19)),
};
// The APDO marker in 31..30 and the subtype in 29..28 are common to every APDO layout here, with
// V(17) on source subtypes and V(22) on sink ones. Voltages are eight bits of 100 mV, so 255 reads
// as 25.5 V. Current is seven bits of 50 mA, so 60 reads as 3 A.
constexpr FieldLayout kSprPpsApdoSource{"SPR PPS APDO, source", kSprPpsApdoSourceFields};

// EPR AVS APDO, source
constexpr FieldRecord kEprAvsApdoSourceFields[] = {
    Field(31, 30, "Augmented Power Data Object (APDO)", V(15)),
    Field(29, 28, "EPR Adjustable Voltage Supply", V(17)),
    Field(27, 26, "Peak Current"),
    Field(25, 17, "Maximum Voltage in 100mV increments", V(18)),
    Field(16, 16, "Reserved"),
    Field(15, 8, "Minimum Voltage in 100mV increments", V(18)),
    Field(7, 0, "PDP in 1W increments", V(20)),
};
// Unlike SPR PPS, the maximum voltage is nine bits (25..17), reaching 511 × 100 mV = 51.1 V, while
// the minimum stays eight bits. The low byte is PDP in 1 W steps with V(20), shared with the
// source information PDP fields.
constexpr FieldLayout kEprAvsApdoSource{"EPR AVS APDO, source", kEprAvsApdoSourceFields};

// SPR AVS APDO, source
constexpr FieldRecord kSprAvsApdoSourceFields[] = {
    Field(31, 30, "Augmented Power Data Object (APDO)", V(15)),
    Field(29, 28, "SPR Adjustable Voltage Supply", V(17)),
    Field(27, 26, "Peak Current"),
    Field(25, 20, "Reserved"),
    Field(19, 10,
          "For 9V - 15V range: Maximum Current in 10mA units equal to the Maximum Current field of the 15V "
          "Fixed Source PDO",
          V(14)),
    Field(9, 0,
          "For 15V - 20V range: Maximum Current in 10mA units equal to the Maximum Current field of the 20V "
          "Fixed Source PDO, set to 0 if the Maximum voltage in the SPR AVS range is 15V",
          V(14)),
};
// Holds no voltage field at all. Bits 25..20 are reserved, and the two ten-bit currents, each in
// 10 mA units with V(14), give the limit for the lower and the upper voltage range.
constexpr FieldLayout kSprAvsApdoSource{"SPR AVS APDO, source", kSprAvsApdoSourceFields};

// Unknown APDO, source
constexpr FieldRecord kUnknownApdoSourceFields[] = {
    Field(31, 30, "Augmented Power Data Object (APDO)", V(15)),
    Field(29, 28, "Unknown APDO", V(17)),
    Field(27, 0, "Reserved"),
};
// Keeps only the APDO marker and the subtype, with the same V(15) and V(17) as the known source
// APDOs. Bits 27..0 form one reserved block, so a subtype value with no dedicated layout still
// shows its marker and subtype.
constexpr FieldLayout kUnknownApdoSource{"Unknown APDO, source", kUnknownApdoSourceFields};

// Fixed PDO, sink, revision 2.0
constexpr FieldRecord kFixedPdoSinkRev20Fields[] = {
    Field(31, 30, "Fixed supply", V(12)),
    Field(29, 29, "Dual-Role Power"),
    Field(28, 28, "Higher Capability"),
    Field(27, 27, "Unconstrained Powered"),
    Field(26, 26, "USB Communications Capable"),
    Field(25, 25, "Dual-Role Data"),
    Field(24, 20, "Reserved"),
    Field(19, 10, "Voltage in 50mV units", V(13)),
    Field(9, 0, "Operational Current in 10mA units", V(14)),
};
// Differs from the revision 2.0 source form in bit 28, Higher Capability instead of USB Suspend
// Supported. It also has no Peak Current, so bits 24..20 are one reserved block. Bits 9..0 are an
// operational current, still in 10 mA units.
constexpr FieldLayout kFixedPdoSinkRev20{"Fixed PDO, sink, revision 2.0", kFixedPdoSinkRev20Fields};

// Fixed PDO, sink, revision 3.x
constexpr FieldRecord kFixedPdoSinkRev3xFields[] = {
    Field(31, 30, "Fixed supply", V(15)),
    Field(29, 29, "Dual-Role Power"),
    Field(28, 28, "Higher Capability"),
    Field(27, 27, "Unconstrained Powered"),
    Field(26, 26, "USB Communications Capable"),
    Field(25, 25, "Dual-Role Data"),
    Field(24, 23, "Fast Role Swap required USB Type-C Current", V(21)),
    Field(22, 20, "Reserved"),
    Field(19, 10, "Voltage in 50mV units", V(13)),
    Field(9, 0, "Operational Current in 10mA units", V(14)),
};
// Compared with the revision 2.0 sink form, it adds a two-bit Fast Role Swap field at 24..23 with
// V(21) and uses V(15) on the supply type. Bits 22..20 stay reserved, and voltage and current keep
// their positions.
constexpr FieldLayout kFixedPdoSinkRev3x{"Fixed PDO, sink, revision 3.x", kFixedPdoSinkRev3xFields};

// Battery PDO, sink
constexpr FieldRecord kBatteryPdoSinkFields[] = {
    Field(31, 30, "Battery", V(15)),
    Field(29, 20, "Maximum Voltage in 50mV units", V(13)),
    Field(19, 10, "Minimum Voltage in 50mV units", V(13)),
    Field(9, 0, "Operational Power in 250mW units", V(16)),
};
// Same bit ranges as the battery source PDO. The ten-bit power field is an operational value
// rather than a maximum allowable one, still 250 mW per step with V(16).
constexpr FieldLayout kBatteryPdoSink{"Battery PDO, sink", kBatteryPdoSinkFields};

// Variable PDO, sink
constexpr FieldRecord kVariablePdoSinkFields[] = {
    Field(31, 30, "Variable Supply (non-Battery)", V(15)),
    Field(29, 20, "Maximum Voltage in 50mV units", V(13)),
    Field(19, 10, "Minimum Voltage in 50mV units", V(13)),
    Field(9, 0, "Operational Current in 10mA units", V(14)),
};
// Same bit ranges as the variable source PDO, with the low ten bits holding operational current in
// 10 mA units.
constexpr FieldLayout kVariablePdoSink{"Variable PDO, sink", kVariablePdoSinkFields};

// SPR PPS APDO, sink
constexpr FieldRecord kSprPpsApdoSinkFields[] = {
    Field(31, 30, "Augmented Power Data Object (APDO)", V(15)),
    Field(29, 28, "SPR Programmable Power Supply", V(22)),
    Field(27, 25, "Reserved"),
    Field(24, 17, "Maximum Voltage in 100mV increments", V(18)),
    Field(16, 16, "Reserved"),
    Field(15, 8, "Minimum Voltage in 100mV increments", V(18)),
    Field(7, 7, "Reserved"),
    Field(6, 0, "Maximum Current in 50mA increments", V(19)),
};
// Unlike the source form, bit 27 (PPS Power Limited there) falls into the reserved block 27..25,
// and the subtype uses V(22). The voltage and current fields keep the same widths and units.
constexpr FieldLayout kSprPpsApdoSink{"SPR PPS APDO, sink", kSprPpsApdoSinkFields};

// EPR AVS APDO, sink
constexpr FieldRecord kEprAvsApdoSinkFields[] = {
    Field(31, 30, "Augmented Power Data Object (APDO)", V(15)),
    Field(29, 28, "EPR Adjustable Voltage Supply", V(22)),
    Field(27, 26, "Reserved"),
    Field(25, 17, "Maximum Voltage in 100mV increments", V(18)),
    Field(16, 16, "Reserved"),
    Field(15, 8, "Minimum Voltage in 100mV increments", V(18)),
    Field(7, 0, "PDP in 1W increments", V(20)),
};
// Matches the EPR AVS source form except that Peak Current at 27..26 is reserved and the subtype
// carries V(22). The nine-bit maximum voltage and the 1 W PDP byte are unchanged.
constexpr FieldLayout kEprAvsApdoSink{"EPR AVS APDO, sink", kEprAvsApdoSinkFields};

// SPR AVS APDO, sink
constexpr FieldRecord kSprAvsApdoSinkFields[] = {
    Field(31, 30, "Augmented Power Data Object (APDO)", V(15)),
    Field(29, 28, "SPR Adjustable Voltage Supply", V(22)),
    Field(27, 20, "Reserved"),
    Field(19, 10,
          "For 9V-15V range: Maximum Current in 10mA units equal to the Maximum Current field of the 15V "
          "Fixed Supply PDO",
          V(14)),
    Field(9, 0,
          "For 15V-20V range: Maximum Current in 10mA units equal to the Maximum Current field of the 20V "
          "Fixed Supply PDO, set to 0 if the Maximum voltage in the SPR AVS range is 15V",
          V(14)),
};
// Like the source form, but Peak Current is absent, so bits 27..20 are one reserved block, and the
// subtype uses V(22). The two ten-bit currents sit at the same bits.
constexpr FieldLayout kSprAvsApdoSink{"SPR AVS APDO, sink", kSprAvsApdoSinkFields};

// Unknown APDO, sink
constexpr FieldRecord kUnknownApdoSinkFields[] = {
    Field(31, 30, "Augmented Power Data Object (APDO)", V(15)),
    Field(29, 28, "Unknown APDO", V(22)),
    Field(27, 0, "Reserved"),
};
// Sink counterpart of the unknown source APDO: it decodes marker and subtype only, the subtype
// with V(22), and reserves everything below bit 28.
constexpr FieldLayout kUnknownApdoSink{"Unknown APDO, sink", kUnknownApdoSinkFields};

// Battery RDO, revision 2.0, GiveBack 0
constexpr FieldRecord kBatteryRdoRev20Gb0Fields[] = {
    Field(31, 31, "Reserved"),
    Field(30, 28, "Object position"),
    Field(27, 27, "GiveBack flag=0"),
    Field(26, 26, "Capability Mismatch"),
    Field(25, 25, "USB Communications Capable"),
    Field(24, 24, "No USB Suspend"),
    Field(23, 20, "Reserved"),
    Field(19, 10, "Operating Power in 250mW units", V(16)),
    Field(9, 0, "Maximum Operating Power in 250mW units", V(16)),
};
// Revision 2.0 requests keep bit 31 reserved, so Object position is three bits (30..28, values 0
// to 7). Both power fields are ten bits of 250 mW. With GiveBack 0 the low field is a maximum, so
// a raw 40 there reads as 10 W.
constexpr FieldLayout kBatteryRdoRev20Gb0{"Battery RDO, revision 2.0, GiveBack 0", kBatteryRdoRev20Gb0Fields};

// Battery RDO, revision 2.0, GiveBack 1
constexpr FieldRecord kBatteryRdoRev20Gb1Fields[] = {
    Field(31, 31, "Reserved"),
    Field(30, 28, "Object position"),
    Field(27, 27, "GiveBack flag=1"),
    Field(26, 26, "Capability Mismatch"),
    Field(25, 25, "USB Communications Capable"),
    Field(24, 24, "No USB Suspend"),
    Field(23, 20, "Reserved"),
    Field(19, 10, "Operating Power in 250mW units", V(16)),
    Field(9, 0, "Minimum Operating Power in 250mW units", V(16)),
};
// Identical bit ranges to the GiveBack 0 form. Only the flag label and the meaning of bits 9..0 (a
// minimum, not a maximum) differ, so the two layouts change together.
constexpr FieldLayout kBatteryRdoRev20Gb1{"Battery RDO, revision 2.0, GiveBack 1", kBatteryRdoRev20Gb1Fields};

// Battery RDO, revision 3.x, GiveBack 0
constexpr FieldRecord kBatteryRdoRev3xGb0Fields[] = {
    Field(31, 28, "Object position"),
    Field(27, 27, "GiveBack flag (Deprecated)"),
    Field(26, 26, "Capability Mismatch"),
    Field(25, 25, "USB Communications Capable"),
    Field(24, 24, "No USB Suspend"),
    Field(23, 23, "Unchunked Extended Messages Supported"),
    Field(22, 22, "EPR Mode Capable"),
    Field(21, 20, "Reserved"),
    Field(19, 10, "Operating Power in 250mW units", V(16)),
    Field(9, 0, "Maximum Operating Power in 250mW units", V(16)),
};
// Revision 3.x widens Object position to four bits (31..28, values 0 to 15) by taking the old
// reserved bit 31. It also uses bits 23 and 22 for two capability flags, leaving 21..20 reserved.
constexpr FieldLayout kBatteryRdoRev3xGb0{"Battery RDO, revision 3.x, GiveBack 0", kBatteryRdoRev3xGb0Fields};

// Battery RDO, revision 3.x, GiveBack 1
constexpr FieldRecord kBatteryRdoRev3xGb1Fields[] = {
    Field(31, 28, "Object position"),
    Field(27, 27, "GiveBack flag (Deprecated)"),
    Field(26, 26, "Capability Mismatch"),
    Field(25, 25, "USB Communications Capable"),
    Field(24, 24, "No USB Suspend"),
    Field(23, 23, "Unchunked Extended Messages Supported"),
    Field(22, 22, "EPR Mode Capable"),
    Field(21, 20, "Reserved"),
    Field(19, 10, "Operating Power in 250mW units", V(16)),
    Field(9, 0, "Minimum Operating Power in 250mW units", V(16)),
};
// Same as the revision 3.x GiveBack 0 battery request, including the identical label on bit 27.
// Only bits 9..0 read as minimum rather than maximum operating power.
constexpr FieldLayout kBatteryRdoRev3xGb1{"Battery RDO, revision 3.x, GiveBack 1", kBatteryRdoRev3xGb1Fields};

// Fixed/Variable RDO, revision 2.0, GiveBack 0
constexpr FieldRecord kFixedVariableRdoRev20Gb0Fields[] = {
    Field(31, 31, "Reserved"),
    Field(30, 28, "Object position"),
    Field(27, 27, "GiveBack flag=0"),
    Field(26, 26, "Capability Mismatch"),
    Field(25, 25, "USB Communications Capable"),
    Field(24, 24, "No USB Suspend"),
    Field(23, 20, "Reserved"),
    Field(19, 10, "Operating current in 10mA units", V(14)),
    Field(9, 0, "Maximum Operating Current 10mA units", V(14)),
};
// Same bit ranges as the revision 2.0 battery request, but both ten-bit fields are currents in 10
// mA units with V(14) instead of powers with V(16). A raw 300 in bits 19..10 reads as 3 A.
constexpr FieldLayout kFixedVariableRdoRev20Gb0{"Fixed/Variable RDO, revision 2.0, GiveBack 0",
                                                kFixedVariableRdoRev20Gb0Fields};

// Fixed/Variable RDO, revision 2.0, GiveBack 1
constexpr FieldRecord kFixedVariableRdoRev20Gb1Fields[] = {
    Field(31, 31, "Reserved"),
    Field(30, 28, "Object position"),
    Field(27, 27, "GiveBack flag=1"),
    Field(26, 26, "Capability Mismatch"),
    Field(25, 25, "USB Communications Capable"),
    Field(24, 24, "No USB Suspend"),
    Field(23, 20, "Reserved"),
    Field(19, 10, "Operating current in 10mA units", V(14)),
    Field(9, 0, "Minimum Operating Current 10mA units", V(14)),
};
// GiveBack 1 partner of the layout above. Only the flag label and the low field, a minimum
// current, differ.
constexpr FieldLayout kFixedVariableRdoRev20Gb1{"Fixed/Variable RDO, revision 2.0, GiveBack 1",
                                                kFixedVariableRdoRev20Gb1Fields};

// Fixed/Variable RDO, revision 3.x, GiveBack 0
constexpr FieldRecord kFixedVariableRdoRev3xGb0Fields[] = {
    Field(31, 28, "Object position"),
    Field(27, 27, "GiveBack flag (Deprecated)"),
    Field(26, 26, "Capability Mismatch"),
    Field(25, 25, "USB Communications Capable"),
    Field(24, 24, "No USB Suspend"),
    Field(23, 23, "Unchunked Extended Messages Supported"),
    Field(22, 22, "EPR Mode Capable"),
    Field(21, 20, "Reserved"),
    Field(19, 10, "Operating current in 10mA units", V(14)),
    Field(9, 0, "Maximum Operating Current 10mA units", V(14)),
};
// Revision 3.x request with the four-bit position and capability bits 23 and 22. The current
// fields keep their revision 2.0 positions and 10 mA units.
constexpr FieldLayout kFixedVariableRdoRev3xGb0{"Fixed/Variable RDO, revision 3.x, GiveBack 0",
                                                kFixedVariableRdoRev3xGb0Fields};

// Fixed/Variable RDO, revision 3.x, GiveBack 1
constexpr FieldRecord kFixedVariableRdoRev3xGb1Fields[] = {
    Field(31, 28, "Object position"),
    Field(27, 27, "GiveBack flag (Deprecated)"),
    Field(26, 26, "Capability Mismatch"),
    Field(25, 25, "USB Communications Capable"),
    Field(24, 24, "No USB Suspend"),
    Field(23, 23, "Unchunked Extended Messages Supported"),
    Field(22, 22, "EPR Mode Capable"),
    Field(21, 20, "Reserved"),
    Field(19, 10, "Operating current in 10mA units", V(14)),
    Field(9, 0, "Minimum Operating Current 10mA units", V(14)),
};
// Differs from the GiveBack 0 form only in the label of bits 9..0: minimum instead of maximum
// operating current.
constexpr FieldLayout kFixedVariableRdoRev3xGb1{"Fixed/Variable RDO, revision 3.x, GiveBack 1",
                                                kFixedVariableRdoRev3xGb1Fields};

// PPS RDO
constexpr FieldRecord kPpsRdoFields[] = {
    Field(31, 28, "Object position"),
    Field(27, 27, "Reserved"),
    Field(26, 26, "Capability Mismatch"),
    Field(25, 25, "USB Communications Capable"),
    Field(24, 24, "No USB Suspend"),
    Field(23, 23, "Unchunked Extended Messages Supported"),
    Field(22, 22, "EPR Mode Capable"),
    Field(21, 20, "Reserved"),
    Field(19, 9, "Output Voltage in 20mV units", V(23)),
    Field(8, 7, "Reserved"),
    Field(6, 0, "Operating Current 50mA units", V(19)),
};
// Bit 27, the GiveBack bit in the other requests, is reserved here. Output voltage is eleven bits
// (19..9) of 20 mV, so 250 reads as 5 V and 2047 as 40.94 V. Current is seven bits of 50 mA with
// V(19), the PPS APDO current argument, so 60 reads as 3 A.
constexpr FieldLayout kPpsRdo{"PPS RDO", kPpsRdoFields};

// AVS RDO
constexpr FieldRecord kAvsRdoFields[] = {
    Field(31, 28, "Object position"),
    Field(27, 27, "Reserved"),
    Field(26, 26, "Capability Mismatch"),
    Field(25, 25, "USB Communications Capable"),
    Field(24, 24, "No USB Suspend"),
    Field(23, 23, "Unchunked Extended Messages Supported"),
    Field(22, 22, "EPR Mode Capable"),
    Field(21, 21, "Reserved"),
    Field(20, 9, "Output Voltage in 25mV units", V(24)),
    Field(8, 7, "Reserved"),
    Field(6, 0, "Operating Current 50mA units", V(19)),
};
// Unlike the PPS request, bit 21 belongs to the voltage, so Output Voltage spans twelve bits
// (20..9) of 25 mV with V(24). Thus 800 reads as 20 V and 4095 as 102.375 V. The current field
// matches the PPS request.
constexpr FieldLayout kAvsRdo{"AVS RDO", kAvsRdoFields};

// RDO for an unknown APDO. The position takes four bits as in every other request of revision 3.x: an EPR
// request names positions 8 and up.
constexpr FieldRecord kRdoForAnUnknownApdoFields[] = {
    Field(31, 28, "Object position"),
    Field(27, 0, "Reserved"),
};
// Beyond the position, bits 27..0 form a single reserved block, so no other request field is
// decoded.
constexpr FieldLayout kRdoForAnUnknownApdo{"RDO for an unknown APDO", kRdoForAnUnknownApdoFields};

// EPR request objects
constexpr FieldRecord kEprRequestObjectsFields[] = {
    Field(63, 32, "Copy of PDO"),
    Field(31, 0, "RDO"),
};
// A 64-bit pair: the request in the low word 31..0 and a copy of a PDO in the high word 63..32.
// Each word is one undivided field here, and its contents match the PDO and RDO layouts above.
constexpr FieldLayout kEprRequestObjects{"EPR request objects", kEprRequestObjectsFields};

// BIST data object
constexpr FieldRecord kBistDataObjectFields[] = {
    Field(31, 28, "Mode", V(25)),
    Field(27, 0, "Reserved"),
};
// Only the four-bit Mode at 31..28 is decoded, with V(25). A word 0x50000000 gives Mode 5, and
// bits 27..0 are reserved.
constexpr FieldLayout kBistDataObject{"BIST data object", kBistDataObjectFields};

// Battery status data object
constexpr FieldRecord kBatteryStatusDataObjectFields[] = {
    Field(31, 16, "Battery Present Capacity", V(26)),
    Field(15, 12, "Battert Info (Reserved)"),
    Field(11, 10, "Battert Info (Battery charging status)", V(27)),
    Field(9, 9, "Battert Info (Battery is present)"),
    Field(8, 8, "Battert Info (Invalid Battery reference)"),
    Field(7, 0, "Reserved"),
};
// Present capacity takes the whole upper half, sixteen bits with V(26). The byte at 15..8 splits
// into a four-bit reserved part, the two-bit charging status with V(27) and two one-bit flags. The
// low byte is reserved.
constexpr FieldLayout kBatteryStatusDataObject{"Battery status data object", kBatteryStatusDataObjectFields};

// Alert data object
constexpr FieldRecord kAlertDataObjectFields[] = {
    Field(31, 31, "Type of Alert (Extended Alert Event)"),
    Field(30, 30, "Type of Alert (OVP event)"),
    Field(29, 29, "Type of Alert (Source Input Change Event)"),
    Field(28, 28, "Type of Alert (Operating Condition Change)"),
    Field(27, 27, "Type of Alert (OTP event)"),
    Field(26, 26, "Type of Alert (OCP event)"),
    Field(25, 25, "Type of Alert (Battery Status Change Event)"),
    Field(24, 24, "Type of Alert (Reserved)"),
    Field(23, 20, "Fixed Batteries"),
    Field(19, 16, "Hot Swappable Batteries"),
    Field(15, 4, "Reserved"),
    Field(3, 0, "Extended Alert Event Type", V(28)),
};
// Each of bits 31..24 is a separate one-bit flag, so several can be set at once. The four-bit
// battery fields at 23..20 and 19..16 carry no V argument; only the event type in 3..0 has one,
// V(28).
constexpr FieldLayout kAlertDataObject{"Alert data object", kAlertDataObjectFields};

// Country code data object
constexpr FieldRecord kCountryCodeDataObjectFields[] = {
    Field(31, 24, "First Caracter of the Alpha-2 Country Code defined by [ISO 3166]"),
    Field(23, 16, "Second Caracter of the Alpha-2 Country Code defined by [ISO 3166]"),
    Field(15, 0, "Reserved"),
};
// Each character takes one byte, the first at 31..24 and the second at 23..16. So a word
// 0xAABB0000 yields 0xAA then 0xBB, and the low sixteen bits are reserved.
constexpr FieldLayout kCountryCodeDataObject{"Country code data object", kCountryCodeDataObjectFields};

// Enter_USB data object
constexpr FieldRecord kEnterUsbDataObjectFields[] = {
    Field(31, 31, "Reserved"),
    Field(30, 28, "USB Mode", V(29)),
    Field(27, 27, "Reserved"),
    Field(26, 26, "USB4 DRD", V(30)),
    Field(25, 25, "USB3 DRD", V(31)),
    Field(24, 24, "Reserved"),
    Field(23, 21, "Cable Speed", V(32)),
    Field(20, 19, "Cable Type", V(33)),
    Field(18, 17, "Cable Current", V(34)),
    Field(16, 16, "PCIe Support", V(35)),
    Field(15, 15, "DP Support", V(36)),
    Field(14, 14, "TBT Support", V(37)),
    Field(13, 13, "Host Present"),
    Field(12, 0, "Reserved"),
};
// The fields carry V(29) through V(37), one each, from USB Mode down to TBT Support. Host Present
// at bit 13 is the only non-reserved field without one, and bits 12..0 are reserved. USB Mode and
// Cable Speed are three bits each (0 to 7).
constexpr FieldLayout kEnterUsbDataObject{"Enter_USB data object", kEnterUsbDataObjectFields};

// EPR mode data object
constexpr FieldRecord kEprModeDataObjectFields[] = {
    Field(31, 24, "Action", V(38)),
    Field(23, 16, "Data"),
    Field(15, 0, "Reserved"),
};
// Action is the top byte with V(38), and Data is the next byte with no V argument. The table does
// not tie the meaning of Data to the Action value. The low sixteen bits are reserved.
constexpr FieldLayout kEprModeDataObject{"EPR mode data object", kEprModeDataObjectFields};

// Source information data object
constexpr FieldRecord kSourceInformationDataObjectFields[] = {
    Field(31, 31, "Port Type", V(39)),        Field(30, 24, "Reserved"),
    Field(23, 16, "Port Maximum PDP", V(20)), Field(15, 8, "Port Present PDP", V(20)),
    Field(7, 0, "Port Reported PDP", V(20)),
};
// Bit 31 is the port type with V(39). The three PDP bytes (23..16, 15..8, 7..0) share V(20) with
// the EPR AVS PDP field at one watt per step, so 0x64 in any of them reads as 100 W.
constexpr FieldLayout kSourceInformationDataObject{"Source information data object",
                                                   kSourceInformationDataObjectFields};

// Revision message data object
constexpr FieldRecord kRevisionMessageDataObjectFields[] = {
    Field(31, 28, "Revision.major"), Field(27, 24, "Revision.minor"), Field(23, 20, "Version.major"),
    Field(19, 16, "Version.minor"),  Field(15, 0, "Reserved"),
};
// Four nibbles from the top, none with a V argument. A word 0x32110000 reads as revision 3.2 and
// version 1.1, and the low sixteen bits are reserved.
constexpr FieldLayout kRevisionMessageDataObject{"Revision message data object",
                                                 kRevisionMessageDataObjectFields};

}  // namespace qv::catalogue

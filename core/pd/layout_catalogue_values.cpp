// Value tables V1-V135: how field values read. The texts are fixed product text: keep them byte for byte,
// misspellings and doubled blanks included, since exports and user notes quote them verbatim.

#include <array>

#include "core/pd/layout_catalogue.h"
#include "core/pd/layout_catalogue_build.h"
#include "core/pd/power_objects.h"
#include "core/util/pd_vocabulary.h"

namespace qv::catalogue {

namespace {
using build::Always;
using build::Flag;
using build::Is;

// The Message Type names, V1-V5: one message class's names from the vocabulary, of revision 2.0 or of all.
constexpr bool Listed(const MessageTypeEntry& e, MessageKind kind, bool rev20) {
  // An entry is listed when its kind matches and, if rev20 is set, InRevision20 also accepts its
  // number. With rev20 false every entry of that kind passes, so the all-revision list for a kind
  // always holds the 2.0 list for the same kind.
  return e.kind == kind && (!rev20 || InRevision20(kind, e.number));
}
// Counts with the same Listed test that the row loop uses, so the array in MessageNameRows has
// exactly one slot per listed entry. If the two tests ever differed, constant evaluation would
// either leave value-initialised rows at the end or index past the array, and the second case
// fails to compile.
constexpr size_t CountListed(MessageKind kind, bool rev20) {
  size_t n = 0;
  for (const MessageTypeEntry& e : kMessageTypes) n += Listed(e, kind, rev20) ? 1 : 0;
  return n;
}
// The kind and revision are template parameters because CountListed must yield a constant for the
// std::array size. Each kind and revision pair gets its own array type and length.
template <MessageKind kKind, bool kRev20>
constexpr auto MessageNameRows() {
  // rows starts value-initialised, and i walks it in kMessageTypes order, so the rows keep the
  // vocabulary's order rather than sorting by number.
  std::array<ValueEntry, CountListed(kKind, kRev20)> rows{};
  size_t i = 0;
  for (const MessageTypeEntry& e : kMessageTypes) {
    if (!Listed(e, kKind, kRev20)) continue;
    // Only the all-revision control list takes its names from Rev3ControlMessageName. The 2.0
    // control list and every data or extended list use the vocabulary's own e.name. For example,
    // kControl with kRev20 false gives true here, and kData with false gives false.
    const bool rev3Control = kKind == MessageKind::kControl && !kRev20;
    rows[i++] = Is(e.number, rev3Control ? Rev3ControlMessageName(e.number) : e.name);
  }
  return rows;
}
// The field view has always spelt Ping's deprecation this way.
constexpr auto Rev3ControlRows() {
  // Starts from the all-revision control list, so the names already come from
  // Rev3ControlMessageName. It then overwrites the format of any row whose match equals kCtrlPing.
  // If no listed entry has that number, the rows pass through unchanged.
  auto rows = MessageNameRows<MessageKind::kControl, false>();
  for (ValueEntry& row : rows)
    if (row.match == kCtrlPing) row.format = "Ping (Depricated)";
  return rows;
}

// There are five message-name tables. V1 holds control names limited to revision 2.0 and V2 all
// control names with the Ping override. V3 and V4 hold data names for revision 2.0 and for all
// revisions. V5 holds extended names for all revisions and has no 2.0-only variant. All five are
// computed during compilation from kMessageTypes, so editing the vocabulary changes both these
// rows and their counts.
constexpr auto kV1Rows = MessageNameRows<MessageKind::kControl, true>();
constexpr auto kV2Rows = Rev3ControlRows();
constexpr auto kV3Rows = MessageNameRows<MessageKind::kData, true>();
constexpr auto kV4Rows = MessageNameRows<MessageKind::kData, false>();
constexpr auto kV5Rows = MessageNameRows<MessageKind::kExtended, false>();
// VDM command names with the DisplayPort commands
constexpr ValueEntry kV6Rows[] = {Is(1, "Discover Identity"),
                                  Is(2, "Discover SVIDs"),
                                  Is(3, "Discover Modes"),
                                  Is(4, "Enter Mode"),
                                  Is(5, "Exit Mode"),
                                  Is(6, "Attention"),
                                  Is(16, "DisplayPort Status Update"),
                                  Is(17, "DisplayPort Configure")};
constexpr ValueEntry kV7Rows[] = {Is(0, "Sink"), Is(1, "Source")};
// Four rows cover 0 to 3, and the top value reads as Reserved.
constexpr ValueEntry kV8Rows[] = {Is(0, "Revision 1.0"), Is(1, "Revision 2.0"), Is(2, "Revision 3.0"),
                                  Is(3, "Reserved")};
constexpr ValueEntry kV9Rows[] = {Is(0, "UFP"), Is(1, "DFP")};
constexpr ValueEntry kV10Rows[] = {Is(0, "Control or Data Message"), Is(1, "Extended Message")};
constexpr ValueEntry kV11Rows[] = {Is(0, "Message originated from a DFP or UFP"),
                                   Is(1, "Message originated from a Cable Plug")};
// V15 below repeats these three rows in the same order and adds value 3.
constexpr ValueEntry kV12Rows[] = {Is(0, "Fixed supply (Vmin=Vmax)"), Is(1, "Battery"),
                                   Is(2, "Variable Supply (non-Battery)")};
// The number after the format comes from the step constants in power_objects.h rather than a
// literal, as in V14, V16, V18, V19, V23 and V24, so these rows follow any change to those
// constants.
constexpr ValueEntry kV13Rows[] = {Always("%d [mV]", kPdoVoltageStepMv)};
constexpr ValueEntry kV14Rows[] = {Always("%d [mA]", kPdoCurrentStepMa)};
constexpr ValueEntry kV15Rows[] = {Is(0, "Fixed supply (Vmin=Vmax)"), Is(1, "Battery"),
                                   Is(2, "Variable Supply (non-Battery)"),
                                   Is(3, "Augmented Power Data Object (APDO)")};
constexpr ValueEntry kV16Rows[] = {Always("%d [mW]", kPdoPowerStepMw)};
constexpr ValueEntry kV17Rows[] = {Is(0, "SPR Programmable Power Supply"),
                                   Is(1, "EPR Adjustable Voltage Supply"),
                                   Is(2, "SPR Adjustable Voltage Supply")};
constexpr ValueEntry kV18Rows[] = {Always("%d [mV]", kApdoVoltageStepMv)};
constexpr ValueEntry kV19Rows[] = {Always("%d [mA]", kApdoCurrentStepMa)};
// This row has a format and no second argument, the same shape as V60 and the last row of V119.
constexpr ValueEntry kV20Rows[] = {Always("%d [W]")};
constexpr ValueEntry kV21Rows[] = {Is(0, "Fast Swap not supported"), Is(1, "Default USB Power"),
                                   Is(2, "1.5A @ 5V"), Is(3, "3.0A @ 5V")};
// These are the same three rows and texts as V17. The two tables are separate entries, so wording
// changed in one does not reach the other.
constexpr ValueEntry kV22Rows[] = {Is(0, "SPR Programmable Power Supply"),
                                   Is(1, "EPR Adjustable Voltage Supply"),
                                   Is(2, "SPR Adjustable Voltage Supply")};
// V23 uses the PPS request step and V24 the AVS request step, two distinct constants, although
// both format millivolts.
constexpr ValueEntry kV23Rows[] = {Always("%d [mV]", kPpsRequestVoltageStepMv)};
constexpr ValueEntry kV24Rows[] = {Always("%d [mV]", kAvsRequestVoltageStepMv)};
// Only the values 5, 8, 9 and 10 have rows. Every other value has no text in this table.
constexpr ValueEntry kV25Rows[] = {Is(5, "BIST Carrier Mode"), Is(8, "BIST Test Data"),
                                   Is(9, "BIST Shared Test Mode Entry"),
                                   Is(10, "BIST Shared Test Mode Exit")};
// The sentinel 65535 sits before the formatted row. V120 (0 and 65535), V131 (255) and V132
// (65535) put their fixed sentinel rows before the formatted row in the same way.
constexpr ValueEntry kV26Rows[] = {Is(65535, "Battery's SoC unknown"),
                                   Always("Battery's SoC %d [mWH] increments", 100)};
constexpr ValueEntry kV27Rows[] = {Is(0, "Battery is Charging"), Is(1, "Battery is Discharging"),
                                   Is(2, "Battery is Idle")};
// The rows start at 1, so value 0 has no text here.
constexpr ValueEntry kV28Rows[] = {
    Is(1, "Power state change (DFP only)"), Is(2, "Power button press (UFP only)"),
    Is(3, "Power button release (UFP only)"), Is(4, "Controller initiated wake (UFP only)")};
constexpr ValueEntry kV29Rows[] = {Is(0, "USB 2.0"), Is(1, "USB 3.2"), Is(2, "USB4")};
constexpr ValueEntry kV30Rows[] = {Is(0, "Not capable of operating as a USB4 Device"),
                                   Is(1, "Capable of operating as a USB4 Device")};
constexpr ValueEntry kV31Rows[] = {Is(0, "Not capable of operating as a USB 3.2 Device"),
                                   Is(1, "Capable of operating as a USB 3.2 Device")};
// This table has five rows, 0 to 4. V55 uses the same numbers with different wording for 2, and
// V72 stops at 2.
constexpr ValueEntry kV32Rows[] = {Is(0, "USB 2.0 only, no SuperSpeed support"), Is(1, "USB 3.2 Gen1"),
                                   Is(2, "USB 3.2 Gen2 and USB4 Gen2"), Is(3, "USB4 Gen3"),
                                   Is(4, "USB4 Gen4")};
constexpr ValueEntry kV33Rows[] = {Is(0, "Passive"), Is(1, "Active Re-timer"), Is(2, "Active Re-driver"),
                                   Is(3, "Optically Isolated")};
// This table has no row for value 1, only 0, 2 and 3.
constexpr ValueEntry kV34Rows[] = {Is(0, "VBUS is not supported"), Is(2, "3A"), Is(3, "5A")};
// V35, V36 and V37 each have one row for value 1, so a value of 0 has no text in them.
constexpr ValueEntry kV35Rows[] = {Is(1, "USB4 PCIe tunneling supported by the host")};
constexpr ValueEntry kV36Rows[] = {Is(1, "USB4 DP tunneling supported by the host")};
constexpr ValueEntry kV37Rows[] = {Is(1, "TBT3 is supported by the host's USB4 Connection Manager")};
constexpr ValueEntry kV38Rows[] = {Is(1, "Enter"), Is(2, "Enter Acknowledged"), Is(3, "Enter Succeeded"),
                                   Is(4, "Enter Failed"), Is(5, "Exit")};
constexpr ValueEntry kV39Rows[] = {Is(0, "Managed Capability Port"), Is(1, "Guranteed Capability Port")};
constexpr ValueEntry kV40Rows[] = {Is(0, "Unstructured VDM"), Is(1, "Structured VDM")};
// The rows are not in ascending order, because 32903 comes last. All three values fit in 16 bits.
constexpr ValueEntry kV41Rows[] = {Is(65280, "Standard ID"), Is(65281, "VESA/DisplayPort"),
                                   Is(32903, "Intel/TBT3")};
constexpr ValueEntry kV42Rows[] = {Is(0, "Version 1.0"), Is(1, "Version 2.0")};
constexpr ValueEntry kV43Rows[] = {Is(0, "REQ (Request from Initiator Port)"),
                                   Is(1, "ACK (Acknowledge Response from Responder Port)"),
                                   Is(2, "NAK (Negative Acknowledge Response from Responder Port)"),
                                   Is(3, "BUSY (Busy Response from Responder Port)")};
// This table repeats V6's values 1 to 6 with the same texts but leaves out the DisplayPort
// commands 16 and 17.
constexpr ValueEntry kV44Rows[] = {Is(1, "Discover Identity"), Is(2, "Discover SVIDs"),
                                   Is(3, "Discover Modes"),    Is(4, "Enter Mode"),
                                   Is(5, "Exit Mode"),         Is(6, "Attention")};
// V45 and V46 both use 0 and 1, but the same bit values read as different version pairs.
constexpr ValueEntry kV45Rows[] = {Is(0, "Version 1.0"), Is(1, "Version 2.x")};
constexpr ValueEntry kV46Rows[] = {Is(0, "Version 2.0"), Is(1, "Version 2.1")};
// The only row is for 7. Any other value has no text.
constexpr ValueEntry kV47Rows[] = {Is(7, "Exit all Active Modes")};
// Values 3 and 4 have no row. The table jumps from 2 to 5.
constexpr ValueEntry kV48Rows[] = {Is(0, "Undefined"), Is(1, "PDUSB Hub"), Is(2, "PDUSB Peripheral"),
                                   Is(5, "Alternate Mode Adapter (AMA)")};
constexpr ValueEntry kV49Rows[] = {Is(0, "Not a UFP"), Is(1, "PDUSB Hub"), Is(2, "PDUSB Peripheral"),
                                   Is(3, "PSD")};
constexpr ValueEntry kV50Rows[] = {Is(0, "Not a DFP"), Is(1, "PDUSB Hub"), Is(2, "PDUSB Host"),
                                   Is(3, "Power Brick")};
// There is no row for value 1, only 0, 2 and 3.
constexpr ValueEntry kV51Rows[] = {Is(0, "Reserved, for compatibility with legacy systems"),
                                   Is(2, "USB Type-C Receptacle"), Is(3, "USB Type-C Plug")};
// V52 and V53 share the 3 and 4 rows. V53 rewords 0 and adds 6.
constexpr ValueEntry kV52Rows[] = {Is(0, "Undefined"), Is(3, "Passive Cable"), Is(4, "Active Cable")};
constexpr ValueEntry kV53Rows[] = {Is(0, "Not a Cable Plug/VPD"), Is(3, "Passive Cable"),
                                   Is(4, "Active Cable"), Is(6, "VCONN-Powered USSB Device(VPD)")};
constexpr ValueEntry kV54Rows[] = {Is(0, "Version 1.0"), Is(1, "Version 1.1"), Is(2, "Version 1.2"),
                                   Is(3, "Version 1.3")};
constexpr ValueEntry kV55Rows[] = {Is(0, "USB 2.0 only, no SuperSpeed support"), Is(1, "USB 3.2 Gen1"),
                                   Is(2, "USB 3.2 / USB4 Gen2"), Is(3, "USB4 Gen3"), Is(4, "USB4 Gen4")};
constexpr ValueEntry kV56Rows[] = {Is(2, "USB Type-C Receptacle"), Is(3, "USB Type-C Captive Plug")};
// Seven rows map 0 to 6 to wattages that do not grow by a fixed step, so 1 reads 1.5W. Value 7 has
// no row.
constexpr ValueEntry kV57Rows[] = {Is(0, "1W"), Is(1, "1.5W"), Is(2, "2W"), Is(3, "3W"),
                                   Is(4, "4W"), Is(5, "5W"),   Is(6, "6W")};
// V58 and V59 have opposite polarity: 0 reads No here and Yes in V59.
constexpr ValueEntry kV58Rows[] = {Is(0, "No"), Is(1, "Yes")};
constexpr ValueEntry kV59Rows[] = {Is(0, "Yes"), Is(1, "No")};
// This is the same bare format as V20, kept as its own table number.
constexpr ValueEntry kV60Rows[] = {Always("%d [W]")};
constexpr ValueEntry kV61Rows[] = {Is(0, "Version 1.0"), Is(1, "Version 1.1"), Is(2, "Version 1.2")};
constexpr ValueEntry kV62Rows[] = {Is(0, "Fixed"), Is(1, "Configurable")};
constexpr ValueEntry kV63Rows[] = {Is(0, "USB 2.0 only"), Is(1, "USB 3.2 Gen1 and USB 2.0"),
                                   Is(2, "USB 3.2 Gen1, Gen2 and USB 2.0"), Is(3, "USB 2.0 billboard only")};
constexpr ValueEntry kV64Rows[] = {Is(0, "Version 1.0"), Is(1, "Version 1.1"), Is(2, "Version 1.2"),
                                   Is(3, "Version 1.3")};
// All four two-bit values 0 to 3 have rows.
constexpr ValueEntry kV65Rows[] = {Is(0, "20V"), Is(1, "30V (Deprecated)"), Is(2, "40V (Deprecated)"),
                                   Is(3, "50V")};
constexpr ValueEntry kV66Rows[] = {
    Is(0, "3A capable (Charge Through Support bit = 0b: Reserved, Shall be set to zero)"),
    Is(1, "5A capable (Charge Through Support bit = 0b: Reserved, Shall be set to zero)")};
constexpr ValueEntry kV67Rows[] = {Is(0, "the VPD does not support Charge Through"),
                                   Is(1, "the VPD supports Charge Through")};
constexpr ValueEntry kV68Rows[] = {Is(0, "USB Type-A"), Is(1, "USB Type-B"), Is(2, "USB Type-C"),
                                   Is(3, "Captive")};
// These rows cover 1 to 8. V75 shares rows 1 to 7 word for word, gives 8 a different text, and
// adds 9 and 10.
constexpr ValueEntry kV69Rows[] = {Is(1, "<10ns (-1m)"),        Is(2, "10ns to 20ns (-2m)"),
                                   Is(3, "20ns to 30ns (-3m)"), Is(4, "30ns to 40ns (-4m)"),
                                   Is(5, "40ns to 50ns (-5m)"), Is(6, "50ns to 60ns (-6m)"),
                                   Is(7, "60ns to 70ns (-7m)"), Is(8, "> 70ns (>-7m)")};
constexpr ValueEntry kV70Rows[] = {Is(0, "VCONN not required"), Is(1, "VCONN required")};
constexpr ValueEntry kV71Rows[] = {Is(1, "3A"), Is(2, "5A")};
constexpr ValueEntry kV72Rows[] = {Is(0, "USB 2.0 only, no SuperSpeed support"), Is(1, "USB 3.2 Gen1"),
                                   Is(2, "USB 3.2 Gen1 and Gen2")};
constexpr ValueEntry kV73Rows[] = {Is(2, "USB Type-C"), Is(3, "Captive")};
constexpr ValueEntry kV74Rows[] = {Is(0, "Cable is not EPR Mode Capable"),
                                   Is(1, "Cable is EPR Mode Capable")};
constexpr ValueEntry kV75Rows[] = {Is(1, "<10ns (-1m)"),        Is(2, "10ns to 20ns (-2m)"),
                                   Is(3, "20ns to 30ns (-3m)"), Is(4, "30ns to 40ns (-4m)"),
                                   Is(5, "40ns to 50ns (-5m)"), Is(6, "50ns to 60ns (-6m)"),
                                   Is(7, "60ns to 70ns (-7m)"), Is(8, "1000ns (-100m)"),
                                   Is(9, "2000ns (-200m)"),     Is(10, "3000ns (-300m)")};
// Only 2 and 3 have rows. Values 0 and 1 have no text.
constexpr ValueEntry kV76Rows[] = {Is(2, "One end Active, one end passive, VCONN required"),
                                   Is(3, "Both ends Active, VCONN required")};
constexpr ValueEntry kV77Rows[] = {Is(0, "SBU is passive"), Is(1, "SBU is active")};
// Seven rows cover 0 to 6, from the highest power band down to the lowest.
constexpr ValueEntry kV78Rows[] = {Is(0, ">10mW"),      Is(1, "5-10mW"),    Is(2, "1-5mW"), Is(3, "0.5-1mW"),
                                   Is(4, ">0.2-0.5mW"), Is(5, ">50-200uW"), Is(6, "<50uW")};
constexpr ValueEntry kV79Rows[] = {Is(0, "U3 to U0 direct"), Is(1, "U3 to U0 through U3S")};
constexpr ValueEntry kV80Rows[] = {Is(0, "Copper"), Is(1, "Optical")};
constexpr ValueEntry kV81Rows[] = {Is(0, "Active Redriver"), Is(1, "Active Retimer")};
// In V82, V83 and V84, 0 means supported and 1 means not supported, the opposite polarity to V30
// and V31.
constexpr ValueEntry kV82Rows[] = {Is(0, "USB4 supported"), Is(1, "USB4 not supported")};
constexpr ValueEntry kV83Rows[] = {Is(0, "USB 2.0 supported"), Is(1, "USB 2.0 not supported")};
constexpr ValueEntry kV84Rows[] = {Is(0, "USB 3.2 SuperSpeed supported"),
                                   Is(1, "USB 3.2 SuperSpeed not supported")};
constexpr ValueEntry kV85Rows[] = {Is(0, "One lane"), Is(1, "Two lanes")};
constexpr ValueEntry kV86Rows[] = {Is(0, "No"), Is(1, "Yes")};
constexpr ValueEntry kV87Rows[] = {Is(0, "Gen 1"), Is(1, "Gen 2 or higher")};
// The 0 row covers a field with no bits set. Each Flag row passes the same single bit twice, one
// bit per assignment from A (0x1) to E (0x10). For example, 0x5 has bits 0x1 and 0x4 set, which
// are the A and C rows' bits.
constexpr ValueEntry kV88Rows[] = {
    Is(0, "Pin Assignments are not supported"), Flag(0x1, 0x1, "Pin Assignment A"),
    Flag(0x2, 0x2, "Pin Assignment B"),         Flag(0x4, 0x4, "Pin Assignment C"),
    Flag(0x8, 0x8, "Pin Assignment D"),         Flag(0x10, 0x10, "Pin Assignment E")};
// This table matches V88 and adds a sixth bit, 0x20, for assignment F.
constexpr ValueEntry kV89Rows[] = {
    Is(0, "Pin Assignments are not supported"), Flag(0x1, 0x1, "Pin Assignment A"),
    Flag(0x2, 0x2, "Pin Assignment B"),         Flag(0x4, 0x4, "Pin Assignment C"),
    Flag(0x8, 0x8, "Pin Assignment D"),         Flag(0x10, 0x10, "Pin Assignment E"),
    Flag(0x20, 0x20, "Pin Assignment F")};
constexpr ValueEntry kV90Rows[] = {
    Is(0, "USB r2.0 signaling may be required on A6-A7 or B6-B7 while in DisplayPort Configuration"),
    Is(1, "USB r2.0 signaling is not required on A6-A7 or B6-B7 while in DisplayPort Configuration")};
constexpr ValueEntry kV91Rows[] = {Is(0, "DisplayPort interface is presented on a USB Type-C Plug"),
                                   Is(1, "DisplayPort interface is presented on a USB Type-C Receptacle")};
// Only bit rows appear here, with no row for 0, unlike V88 and V89.
constexpr ValueEntry kV92Rows[] = {
    Flag(0x1, 0x1, "Supports DP v1.3 signaling rates and electrical specification"),
    Flag(0x2, 0x2, "Supports USB Gen2 signaling rate and electrical specification")};
constexpr ValueEntry kV93Rows[] = {Is(1, "UFP_D-cabable"), Is(2, "DFP_D-capable"),
                                   Is(3, "Both DFP_D and UFP_D-capable")};
constexpr ValueEntry kV94Rows[] = {Is(0, "TBT3 Adapter"), Is(1, "TBT2 Legacy Adapter")};
constexpr ValueEntry kV95Rows[] = {Is(1, "TBT Mode")};
constexpr ValueEntry kV96Rows[] = {Is(0, "Passive cable"), Is(1, "Active cable")};
constexpr ValueEntry kV97Rows[] = {Is(0, "Active with bi-directional LSRX communication or when Passive"),
                                   Is(1, "Active with uni-directional LSRX communication")};
constexpr ValueEntry kV98Rows[] = {Is(0, "Not re-timer"), Is(1, "Re-timer")};
constexpr ValueEntry kV99Rows[] = {Is(0, "Non-Optical"), Is(1, "Optical")};
// Two rows for 0 and 1 on the rounded-support scale.
constexpr ValueEntry kV100Rows[] = {Is(0, "3rd Gen Non-Rounded TBT"),
                                    Is(1, "3rd & 4th Gen Rounded and Non-Rounded TBT")};
// The rows start at 1, so 0 has no text.
constexpr ValueEntry kV101Rows[] = {
    Is(1, "USB3.1 Gen1 Cable (10 Gbps TBT support)"), Is(2, "10 Gbps (USB 3.2 Gen1 and Gen2 passive cables)"),
    Is(3, "10 Gbps and 20 Gbps (TBT 3rd Gen active cables and 20 Gbps passive cables)")};
constexpr ValueEntry kV102Rows[] = {Is(0, "No IRQ_HPD since last status message"), Is(1, "IRQ_HPD")};
constexpr ValueEntry kV103Rows[] = {Is(0, "HPD_Low"), Is(1, "HPD_High")};
// V104 to V109 end their texts with a full stop, which most other tables do not.
constexpr ValueEntry kV104Rows[] = {Is(0, "Maintain current mode."),
                                    Is(1, "Request exit from DisplayPort Mode.")};
constexpr ValueEntry kV105Rows[] = {Is(0, "Maintain current configuration."),
                                    Is(1, "Request switch to USB Configuration.")};
constexpr ValueEntry kV106Rows[] = {Is(0, "No preference for Multi-function."),
                                    Is(1, "Multi-function preferred.")};
constexpr ValueEntry kV107Rows[] = {Is(0, "Adaptor DisplayPort functionality is disabled."),
                                    Is(1, "Adaptor DisplayPort functionality is enabled and operational.")};
constexpr ValueEntry kV108Rows[] = {Is(0, "Adaptor is functioning normally or is disabled."),
                                    Is(1, "Adaptor has detected low power and disabled.")};
// All four two-bit values 0 to 3 have rows.
constexpr ValueEntry kV109Rows[] = {Is(0, "Neither DFP_D nor UFP_D is connected, or Adaptor is disabled."),
                                    Is(1, "DFP_D is connected."), Is(2, "UFP_D is connected."),
                                    Is(3, "Both DFP_D and UFP_D are connected.")};
constexpr ValueEntry kV110Rows[] = {Is(0, "Signaling unspecified"),
                                    Is(1, "Select DP v1.3 signaling rates and electrical settings"),
                                    Is(2, "Select Gen2 signaling rates and electrical specifications")};
constexpr ValueEntry kV111Rows[] = {Is(0, "Set configuration for USB"),
                                    Is(1, "Set configuration for UFP_U as DFP_D"),
                                    Is(2, "Set configuration for UFP_U as UFP_D")};
// V119 opens with this same row and then adds a row for 1 and a formatted row.
constexpr ValueEntry kV112Rows[] = {Is(0, "feature not supported")};
// The two percent signs are the printf-style escape for one literal %, since texts in these tables
// also hold %d formats. V133 does the same.
constexpr ValueEntry kV113Rows[] = {Is(0, "25%% IoC (default)"), Is(1, "90%% IoC")};
constexpr ValueEntry kV114Rows[] = {Is(0, "150mA/us Load Step (default)"), Is(1, "500mA/us Load Step")};
constexpr ValueEntry kV115Rows[] = {Is(0, "Off LED"), Is(1, "On LED"), Is(2, "Blinking LED"),
                                    Is(3, "Breathing LED")};
constexpr ValueEntry kV116Rows[] = {Is(0, "Status not supported"),
                                    Is(1, "S0"),
                                    Is(2, "Modern Standby"),
                                    Is(3, "S3"),
                                    Is(4, "S4"),
                                    Is(5, "S5 (Off with battery, wake events supported)"),
                                    Is(6, "S3 (Off with no battery, wake events not supported)")};
constexpr ValueEntry kV117Rows[] = {Is(0, "Not Supported"), Is(1, "Normal"), Is(2, "Warning"),
                                    Is(3, "Over temperature")};
constexpr ValueEntry kV118Rows[] = {Is(0, "DC"), Is(1, "AC")};
// The fixed rows for 0 and 1 come before the bare formatted row.
constexpr ValueEntry kV119Rows[] = {Is(0, "feature not supported"),
                                    Is(1, "temperature is less than 2 degree Celsius"),
                                    Always("%d [degree Celsius]")};
// This table has two sentinels, 0 and 65535, before a formatted row with 100.
constexpr ValueEntry kV120Rows[] = {Is(0, "Battery not present"), Is(65535, "unknown"),
                                    Always("%d [mWH]", 100)};
constexpr ValueEntry kV121Rows[] = {Is(0, "Port/Cable Plug"), Is(1, "Battery")};
// Request codes here run 129 to 131. V128 uses 129 to 135 plus 255 for its own requests.
constexpr ValueEntry kV122Rows[] = {Is(129, "GET_DIGESTS"), Is(130, "GET_CERTIFICATE"), Is(131, "CHALLENGE")};
constexpr ValueEntry kV123Rows[] = {Is(1, "USB Type-C Authentication  Protocol Version 1.0")};
// V124 and V125 hold plain text with no %d, so each gives the same text for every value.
constexpr ValueEntry kV124Rows[] = {Always("Slot number of the target Certificate Chain to read from.")};
constexpr ValueEntry kV125Rows[] = {
    Always("Slot number of the recipient's Certificate Chain that will be used for Authentication.")};
// Response codes are numbered from 1, with 127 as the last row.
constexpr ValueEntry kV126Rows[] = {Is(1, "DIGESTS"), Is(2, "CERTIFICATE"), Is(3, "CHALLENGE_AUTH"),
                                    Is(127, "ERROR")};
constexpr ValueEntry kV127Rows[] = {Is(1, "INVALID_REQUEST"), Is(2, "UNSUPPORTED_PROTOCOL"), Is(3, "BUSY"),
                                    Is(4, "UNSPECIFIED")};
constexpr ValueEntry kV128Rows[] = {Is(129, "GET_FW_ID"),       Is(130, "PDFU_INITIATE"),
                                    Is(131, "PDFU_DATA"),       Is(132, "PDFU_DATA_NR"),
                                    Is(133, "PDFU_VALIDATE"),   Is(134, "PDFU_ABORT"),
                                    Is(135, "PDFU_DATA_PAUSE"), Is(255, "VENDOR_SPECIFIC")};
constexpr ValueEntry kV129Rows[] = {Is(1, "USB PD Firmware Update Protocol Version 1.0")};
// The response numbering has gaps, with no rows for 4 and 6, and ends at 127.
constexpr ValueEntry kV130Rows[] = {Is(1, "GET_FW_ID"),       Is(2, "PDFU_INITIATE"),
                                    Is(3, "PDFU_DATA"),       Is(5, "PDFU_VALIDATE"),
                                    Is(7, "PDFU_DATA_PAUSE"), Is(127, "VENDOR_SPECIFIC")};
// V131 uses sentinel 255 with 50 on the formatted row. V132 uses sentinel 65535 with 20.
constexpr ValueEntry kV131Rows[] = {Is(255, "The Source does not support this filed."),
                                    Always("Source's output current is %d [mA].", 50)};
constexpr ValueEntry kV132Rows[] = {Is(65535, "The Source does not support this filed."),
                                    Always("Source's output voltage is %d [mV].", 20)};
// The format ends in a doubled percent sign, so the text carries one literal % after the number.
constexpr ValueEntry kV133Rows[] = {Always("%d [%%]", 10)};
constexpr ValueEntry kV134Rows[] = {Is(1, "Version 1.0")};
// Four rows for 1 to 4, with no row for 0.
constexpr ValueEntry kV135Rows[] = {Is(1, "EPR_GetSource_Cap"), Is(2, "EPR_Get_Sink_Cap"),
                                    Is(3, "EPR_KeepAlive"), Is(4, "EPR_KeepAlive_Ack")};
}  // namespace

// A table numbered 0 with no rows.
constexpr ValueTable kMessageClassNames{0, {}};

// Slot 0 is an empty table numbered 0, so table n sits at index n, and each entry repeats its own
// index as its first member. Adding a table needs a new kVnRows array, a new entry at the end and
// a larger kValueTableCount. More initialisers than kValueTableCount + 1 fail to compile, and
// fewer leave the last slots value-initialised.
constexpr ValueTable kValueTables[kValueTableCount + 1] = {
    {0, {}},          {1, kV1Rows},     {2, kV2Rows},     {3, kV3Rows},     {4, kV4Rows},
    {5, kV5Rows},     {6, kV6Rows},     {7, kV7Rows},     {8, kV8Rows},     {9, kV9Rows},
    {10, kV10Rows},   {11, kV11Rows},   {12, kV12Rows},   {13, kV13Rows},   {14, kV14Rows},
    {15, kV15Rows},   {16, kV16Rows},   {17, kV17Rows},   {18, kV18Rows},   {19, kV19Rows},
    {20, kV20Rows},   {21, kV21Rows},   {22, kV22Rows},   {23, kV23Rows},   {24, kV24Rows},
    {25, kV25Rows},   {26, kV26Rows},   {27, kV27Rows},   {28, kV28Rows},   {29, kV29Rows},
    {30, kV30Rows},   {31, kV31Rows},   {32, kV32Rows},   {33, kV33Rows},   {34, kV34Rows},
    {35, kV35Rows},   {36, kV36Rows},   {37, kV37Rows},   {38, kV38Rows},   {39, kV39Rows},
    {40, kV40Rows},   {41, kV41Rows},   {42, kV42Rows},   {43, kV43Rows},   {44, kV44Rows},
    {45, kV45Rows},   {46, kV46Rows},   {47, kV47Rows},   {48, kV48Rows},   {49, kV49Rows},
    {50, kV50Rows},   {51, kV51Rows},   {52, kV52Rows},   {53, kV53Rows},   {54, kV54Rows},
    {55, kV55Rows},   {56, kV56Rows},   {57, kV57Rows},   {58, kV58Rows},   {59, kV59Rows},
    {60, kV60Rows},   {61, kV61Rows},   {62, kV62Rows},   {63, kV63Rows},   {64, kV64Rows},
    {65, kV65Rows},   {66, kV66Rows},   {67, kV67Rows},   {68, kV68Rows},   {69, kV69Rows},
    {70, kV70Rows},   {71, kV71Rows},   {72, kV72Rows},   {73, kV73Rows},   {74, kV74Rows},
    {75, kV75Rows},   {76, kV76Rows},   {77, kV77Rows},   {78, kV78Rows},   {79, kV79Rows},
    {80, kV80Rows},   {81, kV81Rows},   {82, kV82Rows},   {83, kV83Rows},   {84, kV84Rows},
    {85, kV85Rows},   {86, kV86Rows},   {87, kV87Rows},   {88, kV88Rows},   {89, kV89Rows},
    {90, kV90Rows},   {91, kV91Rows},   {92, kV92Rows},   {93, kV93Rows},   {94, kV94Rows},
    {95, kV95Rows},   {96, kV96Rows},   {97, kV97Rows},   {98, kV98Rows},   {99, kV99Rows},
    {100, kV100Rows}, {101, kV101Rows}, {102, kV102Rows}, {103, kV103Rows}, {104, kV104Rows},
    {105, kV105Rows}, {106, kV106Rows}, {107, kV107Rows}, {108, kV108Rows}, {109, kV109Rows},
    {110, kV110Rows}, {111, kV111Rows}, {112, kV112Rows}, {113, kV113Rows}, {114, kV114Rows},
    {115, kV115Rows}, {116, kV116Rows}, {117, kV117Rows}, {118, kV118Rows}, {119, kV119Rows},
    {120, kV120Rows}, {121, kV121Rows}, {122, kV122Rows}, {123, kV123Rows}, {124, kV124Rows},
    {125, kV125Rows}, {126, kV126Rows}, {127, kV127Rows}, {128, kV128Rows}, {129, kV129Rows},
    {130, kV130Rows}, {131, kV131Rows}, {132, kV132Rows}, {133, kV133Rows}, {134, kV134Rows},
    {135, kV135Rows}};

}  // namespace qv::catalogue

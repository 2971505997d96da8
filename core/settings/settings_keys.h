/*
 * Gives each stored setting one compile-time name, so that every reader and writer of a setting
 * passes the same text to SettingsBackend. Each name is an inline constexpr char array, so every
 * file that includes this header shares one definition, and each converts to the std::string_view
 * keys that the backend methods take. A stored value is found only under the exact text it was
 * written with, so changing a string here leaves older stored values unread, and the model then
 * keeps its defaults.
 */
#pragma once
// The names of the stored settings, written once. All live in the section kSettingsSection of the profile
// of organisation kSettingsOrganisation, application kSettingsApplication.
namespace qv::keys {

// These three choose where the profile lives, not a key inside it, so changing any one of them
// leaves every earlier setting unread at once, not just a single key.
inline constexpr char kSettingsOrganisation[] = "Brevantis";
inline constexpr char kSettingsApplication[] = "Quorvane";
inline constexpr char kSettingsSection[] = "PDPLCAPP";

// Application settings.
inline constexpr char kLayout[] = "QuorvexAppSettings";
// Code refers to the constant and the profile sees only the text, so a constant can be renamed
// freely while its text must stay as it is.
inline constexpr char kRecordFileFolder[] = "RecordFileFolder";
inline constexpr char kRecordFileCaption[] = "RecordFileCaption";
inline constexpr char kLaunchDriverInstaller[] = "LaunchDriverInstaller";
inline constexpr char kRecordMaxFileSizeMB[] = "RecordMaxFileSizeMB";
inline constexpr char kRecordVbusSamplingIntervalMS[] = "RecordVbusSamplingIntervalMS";
inline constexpr char kRecordMaxPDPacketCount[] = "RecordMaxPDPacketCount";
inline constexpr char kRecordMaxVbusInfoCount[] = "RecordMaxVbusInfoCount";
inline constexpr char kRecordMemoryLimitMB[] = "RecordMemoryLimitMB";
inline constexpr char kDecodeTolerant[] = "DecodeTolerant";
inline constexpr char kFindWrapAround[] = "FindWrapAround";
inline constexpr char kRecordDoNotAskAgain[] = "RecordDoNotAskAgain";
inline constexpr char kRecordAppendTimestamp[] = "RecordAppendTimestamp";
inline constexpr char kRecordMultiCaptureFile[] = "RecordMultiCaptureFile";
inline constexpr char kRecordCaptureFullStop[] = "RecordCaptureFullStop";
inline constexpr char kRecordPDPacketAutoRemove[] = "RecordPDPacketAutoRemove";
inline constexpr char kRecordVbusInfoAutoRemove[] = "RecordVbusInfoAutoRemove";
inline constexpr char kGraphShowPlots[] = "GraphShowPlots";
inline constexpr char kGraphShowPDPackets[] = "GraphShowPDPackets";
inline constexpr char kGraphAutoScroll[] = "GraphAutoScroll";
inline constexpr char kPDMessageAutoScroll[] = "PDMessageAutoScroll";
inline constexpr char kCtrlViewHeight[] = "CtrlViewHeight";
inline constexpr char kVbusCurrDirCfgDoNotAskAgain[] = "VbusCurrDirCfgDoNotAskAgain";
inline constexpr char kVbusCurrDirReverse[] = "VbusCurrDirReverse";
inline constexpr char kCalVbusVolRatio[] = "CalVbusVolRatio";
inline constexpr char kCalCC1VolRatio[] = "CalCC1VolRatio";
inline constexpr char kCalCC2VolRatio[] = "CalCC2VolRatio";
inline constexpr char kCalVbusCurrRatio[] = "CalVbusCurrRatio";
inline constexpr char kCalCC1CurrRatio[] = "CalCC1CurrRatio";
inline constexpr char kCalCC2CurrRatio[] = "CalCC2CurrRatio";
// This is a printf-style format, not a key: the caller puts an integer in place of %d, so column 0
// is stored under "ColumnInfo0" and column 12 under "ColumnInfo12", one entry per column, while
// the unformatted text would look up a key that literally contains %d.
inline constexpr char kColumnInfoFormat[] = "ColumnInfo%d";
inline constexpr char kGraphFont[] = "GraphFont";
// USB ids ("VID:PID" list) that identify a probe to the USB backend.
inline constexpr char kProbeUsbIds[] = "ProbeUsbIds";

// Graph appearance.
inline constexpr char kColorGraph[] = "ColorGraph";
// The *BG colour names share a stem with the *BGEnabled switches further down, for example
// ColorVolBG with VolBGEnabled and ColorPDBG with PDBGEnabled.
inline constexpr char kColorGraphBG[] = "ColorGraphBG";
inline constexpr char kColorVolBG[] = "ColorVolBG";
inline constexpr char kColorCurrBG[] = "ColorCurrBG";
inline constexpr char kColorWattBG[] = "ColorWattBG";
inline constexpr char kColorPDBG[] = "ColorPDBG";
// The vRd names keep a lower-case v in their text, as do the kvRd*BGEnabled switches below, and
// the in-memory backend compares keys exactly, case included.
inline constexpr char kColorvRdUSB[] = "ColorvRdUSB";
inline constexpr char kColorvRd15[] = "ColorvRd15";
inline constexpr char kColorvRd30[] = "ColorvRd30";
inline constexpr char kColorVolAxis[] = "ColorVolAxis";
inline constexpr char kColorCurrAxis[] = "ColorCurrAxis";
inline constexpr char kColorWattAxis[] = "ColorWattAxis";
inline constexpr char kColorTimeAxis[] = "ColorTimeAxis";
// There is one colour key for each pair of VBus, CC1 or CC2 with Vol, Curr or Watt, nine in all,
// and the *Bold keys below cover the same nine pairs.
inline constexpr char kColorVBusVol[] = "ColorVBusVol";
inline constexpr char kColorVBusCurr[] = "ColorVBusCurr";
inline constexpr char kColorVBusWatt[] = "ColorVBusWatt";
inline constexpr char kColorCC1Vol[] = "ColorCC1Vol";
inline constexpr char kColorCC1Curr[] = "ColoCC1Curr";  // stored under this spelling
inline constexpr char kColorCC1Watt[] = "ColorCC1Watt";
inline constexpr char kColorCC2Vol[] = "ColorCC2Vol";
inline constexpr char kColorCC2Curr[] = "ColorCC2Curr";
inline constexpr char kColorCC2Watt[] = "ColorCC2Watt";
inline constexpr char kColorCursor[] = "ColorCursor";
inline constexpr char kColorMarkerO[] = "ColorMarkerO";
inline constexpr char kColorMarkerX[] = "ColorMarkerX";
// The Bold keys are grouped by quantity (all voltages, then currents, then wattages), while the
// colour keys above are grouped by line.
inline constexpr char kVBusVolBold[] = "VBusVolBold";
inline constexpr char kCC1VolBold[] = "CC1VolBold";
inline constexpr char kCC2VolBold[] = "CC2VolBold";
inline constexpr char kVBusCurrBold[] = "VBusCurrBold";
inline constexpr char kCC1CurrBold[] = "CC1CurrBold";
inline constexpr char kCC2CurrBold[] = "CC2CurrBold";
inline constexpr char kVBusWattBold[] = "VBusWattBold";
inline constexpr char kCC1WattBold[] = "CC1WattBold";
inline constexpr char kCC2WattBold[] = "CC2WattBold";
// These pair with ColorVolBG, ColorCurrBG, ColorWattBG, ColorPDBG and the three ColorvRd* keys,
// and ColorGraphBG has no such switch.
inline constexpr char kVolBGEnabled[] = "VolBGEnabled";
inline constexpr char kCurrBGEnabled[] = "CurrBGEnabled";
inline constexpr char kWattBGEnabled[] = "WattBGEnabled";
inline constexpr char kvRdUSBBGEnabled[] = "vRdUSBBGEnabled";
inline constexpr char kvRd15BGEnabled[] = "vRd15BGEnabled";
inline constexpr char kvRd30BGEnabled[] = "vRd30BGEnabled";
inline constexpr char kPDBGEnabled[] = "PDBGEnabled";
// The four axis switches share their stems with ColorTimeAxis, ColorVolAxis, ColorCurrAxis and
// ColorWattAxis.
inline constexpr char kTimeAxisEnabled[] = "TimeAxisEnabled";
inline constexpr char kVolAxisEnabled[] = "VolAxisEnabled";
inline constexpr char kCurrAxisEnabled[] = "CurrAxisEnabled";
inline constexpr char kWattAxisEnabled[] = "WattAxisEnabled";
// These three name a quantity only, with no line in their text, unlike the colour and Bold keys
// above.
inline constexpr char kEnableGraphVoltage[] = "EnableGraphVoltage";
inline constexpr char kEnableGraphCurrent[] = "EnableGraphCurrent";
inline constexpr char kEnableGraphWattage[] = "EnableGraphWattage";

}  // namespace qv::keys

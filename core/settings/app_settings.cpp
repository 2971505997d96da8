#include "core/settings/app_settings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/settings/settings_keys.h"
#include "core/util/little_endian.h"
#include "core/util/strfmt.h"

namespace qv {
namespace {

// The switches and numbers read one by one, in load order; a number is clamped into its range.
struct ScalarSetting {
  const char* key;
  bool AppSettings::*flag;       // a switch: any non-zero value is on
  int32_t AppSettings::*number;  // or a number
  IntRange range;
};

using A = AppSettings;
constexpr IntRange kAnyInt{INT32_MIN, INT32_MAX};
constexpr ScalarSetting Flag(const char* key, bool A::*member) { return {key, member, nullptr, kAnyInt}; }
constexpr ScalarSetting Number(const char* key, int32_t A::*member, IntRange range) {
  return {key, nullptr, member, range};
}

constexpr ScalarSetting kScalars[] = {
    Flag(keys::kLaunchDriverInstaller, &A::launchDriverInstaller),
    Number(keys::kRecordMaxFileSizeMB, &A::recordMaxFileSizeMB, A::kFileSizeMBRange),
    Number(keys::kRecordVbusSamplingIntervalMS, &A::recordVbusSamplingIntervalMS,
           A::kSamplingIntervalMSRange),
    Flag(keys::kRecordDoNotAskAgain, &A::recordDoNotAskAgain),
    Flag(keys::kRecordAppendTimestamp, &A::recordAppendTimestamp),
    Flag(keys::kRecordMultiCaptureFile, &A::recordMultiCaptureFile),
    Flag(keys::kRecordCaptureFullStop, &A::recordCaptureFullStop),
    Flag(keys::kRecordPDPacketAutoRemove, &A::recordPDPacketAutoRemove),
    Flag(keys::kRecordVbusInfoAutoRemove, &A::recordVbusInfoAutoRemove),
    Flag(keys::kGraphShowPlots, &A::graphShowPlots),
    Flag(keys::kGraphShowPDPackets, &A::graphShowPDPackets),
    Flag(keys::kGraphAutoScroll, &A::graphAutoScroll),
    Flag(keys::kPDMessageAutoScroll, &A::pdMessageAutoScroll),
    Number(keys::kCtrlViewHeight, &A::ctrlViewHeight, A::kCtrlViewHeightRange),
    Flag(keys::kVbusCurrDirCfgDoNotAskAgain, &A::vbusCurrDirCfgDoNotAskAgain),
    Flag(keys::kVbusCurrDirReverse, &A::vbusCurrDirReverse),
    Number(keys::kCalVbusVolRatio, &A::calVbusVolRatio, A::kCalibrationRange),
    Number(keys::kCalCC1VolRatio, &A::calCC1VolRatio, A::kCalibrationRange),
    Number(keys::kCalCC2VolRatio, &A::calCC2VolRatio, A::kCalibrationRange),
    Number(keys::kCalVbusCurrRatio, &A::calVbusCurrRatio, A::kCalibrationRange),
    Number(keys::kCalCC1CurrRatio, &A::calCC1CurrRatio, A::kCalibrationRange),
    Number(keys::kCalCC2CurrRatio, &A::calCC2CurrRatio, A::kCalibrationRange),
};

void WriteBool(SettingsBackend& b, const char* key, bool v) { b.WriteInt(key, v ? 1 : 0); }

std::string ColumnKey(int id) { return Format(keys::kColumnInfoFormat, id); }

std::vector<uint8_t> ColumnBytes(const ColumnInfo& c) {
  std::vector<uint8_t> b(12);
  WriteI32(&b[0], c.shown);
  WriteI32(&b[4], c.width);
  WriteI32(&b[8], c.order);
  return b;
}

// A stored record is taken when it has the record's size and an order that can be used; its width is
// clamped into range.
bool ColumnFromBytes(const std::vector<uint8_t>& b, ColumnInfo& out) {
  if (b.size() != 12) return false;
  ColumnInfo c{ReadI32(&b[0]), ColumnInfo::kWidthRange.Clamp(ReadI32(&b[4])), ReadI32(&b[8])};
  if (c.order < 0 || c.order >= kColumnCount) return false;
  out = c;
  return true;
}

// Display positions must be a permutation of 0..38, or the list would show a column twice and another not.
bool OrdersArePermutation(const ColumnTable& columns) {
  std::array<bool, kColumnCount> seen{};
  for (const ColumnInfo& c : columns) {
    if (c.order < 0 || c.order >= kColumnCount || seen[c.order]) return false;
    seen[c.order] = true;
  }
  return true;
}

std::string FallbackUserRoot() {
#ifdef _WIN32
  return "C:";
#else
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  std::error_code ec;
  std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  return ec ? std::string("/tmp") : tmp.string();
#endif
}

}  // namespace

bool IsRecordCaptionAllowed(std::string_view caption) {
  size_t characters = 0;
  for (char ch : caption) {
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++characters;  // count lead bytes only
    if (std::string_view("\\/:*?\"<>|").find(ch) != std::string_view::npos) return false;
  }
  return characters <= 64;
}

std::string DefaultRecordFolder(const std::string& documentsFolder) {
  std::string folder = documentsFolder.empty() ? FallbackUserRoot() : documentsFolder;
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  folder += "Quorvane";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);  // a failure shows later, at the folder test
  return folder;
}

void AppSettings::Load(const SettingsBackend& b, const ColumnTable& columnDefaults) {
  const AppSettings d;  // the defaults

  layout = d.layout;
  if (std::optional<std::vector<uint8_t>> block = b.ReadBinary(keys::kLayout)) layout.FromBytes(*block);
  layout.ClampToRanges();

  recordFileFolder = b.ReadString(keys::kRecordFileFolder).value_or("");
  if (recordFileFolder.empty()) recordFileFolder = DefaultRecordFolder(b.DocumentsFolder());

  // The caption becomes part of a file name: one that the settings dialog would refuse is malformed.
  recordFileCaption = d.recordFileCaption;
  if (std::optional<std::string> caption = b.ReadString(keys::kRecordFileCaption)) {
    bool control = false;
    for (char ch : *caption) control = control || static_cast<unsigned char>(ch) < 0x20;
    if (!caption->empty() && !control && IsRecordCaptionAllowed(*caption)) recordFileCaption = *caption;
  }

  for (const ScalarSetting& k : kScalars) {
    const std::optional<int32_t> v = b.ReadInt(k.key);
    if (k.flag != nullptr)
      this->*k.flag = v ? *v != 0 : d.*k.flag;
    else
      this->*k.number = v ? k.range.Clamp(*v) : d.*k.number;
  }
  probeUsbIds = b.ReadString(keys::kProbeUsbIds).value_or(d.probeUsbIds);
  // 0 (or less) leaves the memory limit to the machine; a limit is never below kMinMemoryLimitMB.
  const std::optional<int32_t> memoryLimit = b.ReadInt(keys::kRecordMemoryLimitMB);
  recordMemoryLimitMB = !memoryLimit        ? d.recordMemoryLimitMB
                        : *memoryLimit <= 0 ? 0
                                            : std::max(*memoryLimit, kMinMemoryLimitMB);
  decodeTolerant = b.ReadInt(keys::kDecodeTolerant).value_or(d.decodeTolerant ? 1 : 0) != 0;

  // Every run starts with the full limits; the record settings dialog may lower them for this run only.
  recordMaxPDPacketCount = kStartMaxPackets;
  recordMaxVbusInfoCount = kStartMaxSamples;

  columns = columnDefaults;
  for (int id = 0; id < kColumnCount; ++id) {
    if (std::optional<std::vector<uint8_t>> rec = b.ReadBinary(ColumnKey(id)))
      ColumnFromBytes(*rec, columns[id]);
  }
  if (!OrdersArePermutation(columns)) {
    for (int id = 0; id < kColumnCount; ++id) columns[id].order = columnDefaults[id].order;
  }

  graphFont = DefaultGraphFont();
  if (std::optional<std::vector<uint8_t>> font = b.ReadBinary(keys::kGraphFont)) graphFont.FromBytes(*font);
  graphFont.ClampToRanges();
}

bool AppSettings::Save(SettingsBackend& b) const {
  b.WriteBinary(keys::kLayout, layout.ToBytes());
  WriteBool(b, keys::kLaunchDriverInstaller, launchDriverInstaller);
  b.WriteString(keys::kRecordFileFolder, recordFileFolder);
  b.WriteString(keys::kRecordFileCaption, recordFileCaption);
  b.WriteInt(keys::kRecordMaxFileSizeMB, recordMaxFileSizeMB);
  b.WriteInt(keys::kRecordVbusSamplingIntervalMS, recordVbusSamplingIntervalMS);
  b.WriteInt(keys::kRecordMaxPDPacketCount, recordMaxPDPacketCount);
  b.WriteInt(keys::kRecordMaxVbusInfoCount, recordMaxVbusInfoCount);
  WriteBool(b, keys::kRecordDoNotAskAgain, recordDoNotAskAgain);
  WriteBool(b, keys::kRecordAppendTimestamp, recordAppendTimestamp);
  WriteBool(b, keys::kRecordMultiCaptureFile, recordMultiCaptureFile);
  WriteBool(b, keys::kRecordCaptureFullStop, recordCaptureFullStop);
  WriteBool(b, keys::kRecordPDPacketAutoRemove, recordPDPacketAutoRemove);
  WriteBool(b, keys::kRecordVbusInfoAutoRemove, recordVbusInfoAutoRemove);
  WriteBool(b, keys::kGraphShowPlots, graphShowPlots);
  WriteBool(b, keys::kGraphShowPDPackets, graphShowPDPackets);
  WriteBool(b, keys::kGraphAutoScroll, graphAutoScroll);
  WriteBool(b, keys::kPDMessageAutoScroll, pdMessageAutoScroll);
  b.WriteInt(keys::kCtrlViewHeight, ctrlViewHeight);
  WriteBool(b, keys::kVbusCurrDirCfgDoNotAskAgain, vbusCurrDirCfgDoNotAskAgain);
  WriteBool(b, keys::kVbusCurrDirReverse, vbusCurrDirReverse);
  for (int id = 0; id < kColumnCount; ++id) b.WriteBinary(ColumnKey(id), ColumnBytes(columns[id]));
  b.WriteBinary(keys::kGraphFont, graphFont.ToBytes());
  b.WriteString(keys::kProbeUsbIds, probeUsbIds);
  b.WriteInt(keys::kRecordMemoryLimitMB, recordMemoryLimitMB);
  WriteBool(b, keys::kDecodeTolerant, decodeTolerant);
  return b.Flush();
}

}  // namespace qv

#include "core/settings/app_settings.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/settings/byte_order.h"
#include "core/settings/settings_keys.h"
#include "core/util/strfmt.h"

namespace qv {
namespace {

int32_t ReadInt(const SettingsBackend& b, const char* key, int32_t def) {
  return b.ReadInt(key).value_or(def);
}

// A value outside [lo, hi] is as malformed as a missing one.
int32_t ReadIntIn(const SettingsBackend& b, const char* key, int32_t def, int32_t lo, int32_t hi) {
  const std::optional<int32_t> v = b.ReadInt(key);
  return v && *v >= lo && *v <= hi ? *v : def;
}

bool ReadBool(const SettingsBackend& b, const char* key, bool def) {
  const std::optional<int32_t> v = b.ReadInt(key);
  return v ? *v != 0 : def;
}

void WriteBool(SettingsBackend& b, const char* key, bool v) { b.WriteInt(key, v ? 1 : 0); }

std::string ColumnKey(int id) { return Format(keys::kColumnInfoFormat, id); }

std::vector<uint8_t> ColumnBytes(const ColumnInfo& c) {
  std::vector<uint8_t> b(12);
  le::PutI32(&b[0], c.shown);
  le::PutI32(&b[4], c.width);
  le::PutI32(&b[8], c.order);
  return b;
}

// A stored record is taken when it has the record's size and an order and width that can be used.
bool ColumnFromBytes(const std::vector<uint8_t>& b, ColumnInfo& out) {
  if (b.size() != 12) return false;
  ColumnInfo c{le::GetI32(&b[0]), le::GetI32(&b[4]), le::GetI32(&b[8])};
  if (c.order < 0 || c.order >= kColumnCount || c.width < 0) return false;
  out = c;
  return true;
}

// Display positions must be a permutation of 0..37, or the list would show a column twice and another not.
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

  recordFileFolder = b.ReadString(keys::kRecordFileFolder).value_or("");
  if (recordFileFolder.empty()) recordFileFolder = DefaultRecordFolder(b.DocumentsFolder());

  // The caption becomes part of a file name: one that the settings dialog would refuse is malformed.
  recordFileCaption = d.recordFileCaption;
  if (std::optional<std::string> caption = b.ReadString(keys::kRecordFileCaption)) {
    bool control = false;
    for (char ch : *caption) control = control || static_cast<unsigned char>(ch) < 0x20;
    if (!caption->empty() && !control && IsRecordCaptionAllowed(*caption)) recordFileCaption = *caption;
  }

  launchDriverInstaller = ReadBool(b, keys::kLaunchDriverInstaller, d.launchDriverInstaller);
  // A size limit below 1 MB would rotate or stop after every write.
  recordMaxFileSizeMB =
      ReadIntIn(b, keys::kRecordMaxFileSizeMB, d.recordMaxFileSizeMB, kMinFileSizeMB, kMaxFileSizeMB);
  recordVbusSamplingIntervalMS =
      ReadIntIn(b, keys::kRecordVbusSamplingIntervalMS, d.recordVbusSamplingIntervalMS, 0, INT32_MAX);
  recordDoNotAskAgain = ReadBool(b, keys::kRecordDoNotAskAgain, d.recordDoNotAskAgain);
  recordAppendTimestamp = ReadBool(b, keys::kRecordAppendTimestamp, d.recordAppendTimestamp);
  recordMultiCaptureFile = ReadBool(b, keys::kRecordMultiCaptureFile, d.recordMultiCaptureFile);
  recordCaptureFullStop = ReadBool(b, keys::kRecordCaptureFullStop, d.recordCaptureFullStop);
  recordPDPacketAutoRemove = ReadBool(b, keys::kRecordPDPacketAutoRemove, d.recordPDPacketAutoRemove);
  recordVbusInfoAutoRemove = ReadBool(b, keys::kRecordVbusInfoAutoRemove, d.recordVbusInfoAutoRemove);
  graphShowPlots = ReadBool(b, keys::kGraphShowPlots, d.graphShowPlots);
  graphShowPDPackets = ReadBool(b, keys::kGraphShowPDPackets, d.graphShowPDPackets);
  graphAutoScroll = ReadBool(b, keys::kGraphAutoScroll, d.graphAutoScroll);
  pdMessageAutoScroll = ReadBool(b, keys::kPDMessageAutoScroll, d.pdMessageAutoScroll);
  ctrlViewHeight = ReadInt(b, keys::kCtrlViewHeight, d.ctrlViewHeight);
  vbusCurrDirCfgDoNotAskAgain =
      ReadBool(b, keys::kVbusCurrDirCfgDoNotAskAgain, d.vbusCurrDirCfgDoNotAskAgain);
  vbusCurrDirReverse = ReadBool(b, keys::kVbusCurrDirReverse, d.vbusCurrDirReverse);
  calVbusVolRatio = ReadInt(b, keys::kCalVbusVolRatio, d.calVbusVolRatio);
  calCC1VolRatio = ReadInt(b, keys::kCalCC1VolRatio, d.calCC1VolRatio);
  calCC2VolRatio = ReadInt(b, keys::kCalCC2VolRatio, d.calCC2VolRatio);
  calVbusCurrRatio = ReadInt(b, keys::kCalVbusCurrRatio, d.calVbusCurrRatio);
  calCC1CurrRatio = ReadInt(b, keys::kCalCC1CurrRatio, d.calCC1CurrRatio);
  calCC2CurrRatio = ReadInt(b, keys::kCalCC2CurrRatio, d.calCC2CurrRatio);
  probeUsbIds = b.ReadString(keys::kProbeUsbIds).value_or(d.probeUsbIds);
  recordMemoryLimitMB = ReadIntIn(b, keys::kRecordMemoryLimitMB, d.recordMemoryLimitMB, 0, INT32_MAX);
  if (recordMemoryLimitMB != 0 && recordMemoryLimitMB < kMinMemoryLimitMB) recordMemoryLimitMB = kMinMemoryLimitMB;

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
  return b.Flush();
}

}  // namespace qv

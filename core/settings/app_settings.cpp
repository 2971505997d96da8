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

// Every persisted setting, one row each, in the order Load reads them; `saveStep` is the row's place in the
// order Save writes them (profiles written by earlier versions keep their key order). A switch is on for any
// non-zero value; a number is clamped into its range.
enum class Kind : uint8_t {
  kLayout,       // the window layout block
  kFolder,       // the record folder; empty becomes the default folder
  kCaption,      // the record caption; one the settings dialog would refuse keeps the default
  kFlag,         // a switch
  kNumber,       // a number in its range
  kStartLimit,   // a capture limit: written, never read back (every run starts with the full limit)
  kText,         // a string
  kMemoryLimit,  // 0 or less: the machine's share; else at least kMinMemoryLimitMB
  kColumns,      // one record per column id
  kFont,         // the graph font
};

constexpr int8_t kNotSaved = -1;

struct Setting {
  const char* key;  // for kColumns the key format of its records
  Kind kind;
  int8_t saveStep;
  bool AppSettings::*flag = nullptr;
  int32_t AppSettings::*number = nullptr;
  IntRange range{INT32_MIN, INT32_MAX};
  std::string AppSettings::*text = nullptr;
};

using A = AppSettings;
constexpr Setting Special(const char* key, Kind kind, int8_t saveStep) { return {key, kind, saveStep}; }
constexpr Setting Flag(const char* key, bool A::*member, int8_t saveStep) {
  return {key, Kind::kFlag, saveStep, member};
}
constexpr Setting Number(const char* key, int32_t A::*member, IntRange range, int8_t saveStep) {
  return {key, Kind::kNumber, saveStep, nullptr, member, range};
}
constexpr Setting Limit(const char* key, int32_t A::*member, int8_t saveStep) {
  return {key, Kind::kStartLimit, saveStep, nullptr, member};
}
constexpr Setting Text(const char* key, std::string A::*member, int8_t saveStep) {
  return {key, Kind::kText, saveStep, nullptr, nullptr, {}, member};
}

constexpr Setting kSettings[] = {
    Special(keys::kLayout, Kind::kLayout, 0),
    Special(keys::kRecordFileFolder, Kind::kFolder, 2),
    Special(keys::kRecordFileCaption, Kind::kCaption, 3),
    Flag(keys::kLaunchDriverInstaller, &A::launchDriverInstaller, 1),
    Number(keys::kRecordMaxFileSizeMB, &A::recordMaxFileSizeMB, A::kFileSizeMBRange, 4),
    Number(keys::kRecordVbusSamplingIntervalMS, &A::recordVbusSamplingIntervalMS, A::kSamplingIntervalMSRange,
           5),
    Limit(keys::kRecordMaxPDPacketCount, &A::recordMaxPDPacketCount, 6),
    Limit(keys::kRecordMaxVbusInfoCount, &A::recordMaxVbusInfoCount, 7),
    Flag(keys::kRecordDoNotAskAgain, &A::recordDoNotAskAgain, 8),
    Flag(keys::kRecordAppendTimestamp, &A::recordAppendTimestamp, 9),
    Flag(keys::kRecordMultiCaptureFile, &A::recordMultiCaptureFile, 10),
    Flag(keys::kRecordCaptureFullStop, &A::recordCaptureFullStop, 11),
    Flag(keys::kRecordPDPacketAutoRemove, &A::recordPDPacketAutoRemove, 12),
    Flag(keys::kRecordVbusInfoAutoRemove, &A::recordVbusInfoAutoRemove, 13),
    Flag(keys::kGraphShowPlots, &A::graphShowPlots, 14),
    Flag(keys::kGraphShowPDPackets, &A::graphShowPDPackets, 15),
    Flag(keys::kGraphAutoScroll, &A::graphAutoScroll, 16),
    Flag(keys::kPDMessageAutoScroll, &A::pdMessageAutoScroll, 17),
    Number(keys::kCtrlViewHeight, &A::ctrlViewHeight, A::kCtrlViewHeightRange, 18),
    Flag(keys::kVbusCurrDirCfgDoNotAskAgain, &A::vbusCurrDirCfgDoNotAskAgain, 19),
    Flag(keys::kVbusCurrDirReverse, &A::vbusCurrDirReverse, 20),
    // Calibration ratios: read from the profile, never written back.
    Number(keys::kCalVbusVolRatio, &A::calVbusVolRatio, A::kCalibrationRange, kNotSaved),
    Number(keys::kCalCC1VolRatio, &A::calCC1VolRatio, A::kCalibrationRange, kNotSaved),
    Number(keys::kCalCC2VolRatio, &A::calCC2VolRatio, A::kCalibrationRange, kNotSaved),
    Number(keys::kCalVbusCurrRatio, &A::calVbusCurrRatio, A::kCalibrationRange, kNotSaved),
    Number(keys::kCalCC1CurrRatio, &A::calCC1CurrRatio, A::kCalibrationRange, kNotSaved),
    Number(keys::kCalCC2CurrRatio, &A::calCC2CurrRatio, A::kCalibrationRange, kNotSaved),
    Text(keys::kProbeUsbIds, &A::probeUsbIds, 23),
    Special(keys::kRecordMemoryLimitMB, Kind::kMemoryLimit, 24),
    Flag(keys::kDecodeTolerant, &A::decodeTolerant, 25),
    Flag(keys::kFindWrapAround, &A::findWrapAround, 26),
    Special(keys::kColumnInfoFormat, Kind::kColumns, 21),
    Special(keys::kGraphFont, Kind::kFont, 22),
};

// The save steps are 0, 1, 2, ... without a gap or a repeat, so that Save writes every saved row once.
constexpr bool SaveStepsAreAnOrder() {
  int saved = 0;
  for (const Setting& s : kSettings) saved += s.saveStep != kNotSaved ? 1 : 0;
  for (int step = 0; step < saved; ++step) {
    int rows = 0;
    for (const Setting& s : kSettings) rows += s.saveStep == step ? 1 : 0;
    if (rows != 1) return false;
  }
  return true;
}
static_assert(SaveStepsAreAnOrder());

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
  for (const Setting& k : kSettings) {
    switch (k.kind) {
      case Kind::kLayout:
        layout = d.layout;
        if (std::optional<std::vector<uint8_t>> block = b.ReadBinary(k.key)) layout.FromBytes(*block);
        layout.ClampToRanges();
        break;
      case Kind::kFolder:
        recordFileFolder = b.ReadString(k.key).value_or("");
        if (recordFileFolder.empty()) recordFileFolder = DefaultRecordFolder(b.DocumentsFolder());
        break;
      case Kind::kCaption:
        // The caption becomes part of a file name: one that the settings dialog would refuse is malformed.
        recordFileCaption = d.recordFileCaption;
        if (std::optional<std::string> caption = b.ReadString(k.key)) {
          bool control = false;
          for (char ch : *caption) control = control || static_cast<unsigned char>(ch) < 0x20;
          if (!caption->empty() && !control && IsRecordCaptionAllowed(*caption)) recordFileCaption = *caption;
        }
        break;
      case Kind::kFlag: {
        const std::optional<int32_t> v = b.ReadInt(k.key);
        this->*k.flag = v ? *v != 0 : d.*k.flag;
        break;
      }
      case Kind::kNumber: {
        const std::optional<int32_t> v = b.ReadInt(k.key);
        this->*k.number = v ? k.range.Clamp(*v) : d.*k.number;
        break;
      }
      case Kind::kStartLimit:
        // Every run starts with the full limits; the record settings dialog may lower them for this run only.
        this->*k.number = d.*k.number;
        break;
      case Kind::kText:
        this->*k.text = b.ReadString(k.key).value_or(d.*k.text);
        break;
      case Kind::kMemoryLimit: {
        // 0 (or less) leaves the memory limit to the machine; a limit is never below kMinMemoryLimitMB.
        const std::optional<int32_t> v = b.ReadInt(k.key);
        recordMemoryLimitMB = !v ? d.recordMemoryLimitMB : *v <= 0 ? 0 : std::max(*v, kMinMemoryLimitMB);
        break;
      }
      case Kind::kColumns:
        columns = columnDefaults;
        for (int id = 0; id < kColumnCount; ++id) {
          if (std::optional<std::vector<uint8_t>> rec = b.ReadBinary(ColumnKey(id)))
            ColumnFromBytes(*rec, columns[id]);
        }
        if (!OrdersArePermutation(columns)) {
          for (int id = 0; id < kColumnCount; ++id) columns[id].order = columnDefaults[id].order;
        }
        break;
      case Kind::kFont:
        graphFont = DefaultGraphFont();
        if (std::optional<std::vector<uint8_t>> font = b.ReadBinary(k.key)) graphFont.FromBytes(*font);
        graphFont.ClampToRanges();
        break;
    }
  }
}

bool AppSettings::Save(SettingsBackend& b) const {
  for (int step = 0;; ++step) {
    const Setting* row = nullptr;
    for (const Setting& k : kSettings)
      if (k.saveStep == step) row = &k;
    if (row == nullptr) break;
    const Setting& k = *row;
    switch (k.kind) {
      case Kind::kLayout:
        b.WriteBinary(k.key, layout.ToBytes());
        break;
      case Kind::kFolder:
        b.WriteString(k.key, recordFileFolder);
        break;
      case Kind::kCaption:
        b.WriteString(k.key, recordFileCaption);
        break;
      case Kind::kFlag:
        b.WriteInt(k.key, this->*k.flag ? 1 : 0);
        break;
      case Kind::kNumber:
      case Kind::kStartLimit:
        b.WriteInt(k.key, this->*k.number);
        break;
      case Kind::kText:
        b.WriteString(k.key, this->*k.text);
        break;
      case Kind::kMemoryLimit:
        b.WriteInt(k.key, recordMemoryLimitMB);
        break;
      case Kind::kColumns:
        for (int id = 0; id < kColumnCount; ++id) b.WriteBinary(ColumnKey(id), ColumnBytes(columns[id]));
        break;
      case Kind::kFont:
        b.WriteBinary(k.key, graphFont.ToBytes());
        break;
    }
  }
  return b.Flush();
}

}  // namespace qv

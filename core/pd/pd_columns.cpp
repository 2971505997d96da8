#include "core/pd/pd_columns.h"

#include <algorithm>

#include "core/capture/capture_store.h"
#include "core/pd/pd_format.h"
#include "core/pd/pd_names.h"
#include "core/pd/pd_summary.h"

namespace qv {

namespace {

struct ColumnDef {
  const char* shortTitle;
  const char* longTitle;
  bool shown;
  int32_t width;
  int32_t order;
};

constexpr ColumnDef kColumns[kColumnCount] = {
    {"#", "Packet Number", true, 50, 0},
    {"Idle Time", "Idle Time", false, 120, 1},
    {"Timestamp", "Timestamp", true, 120, 2},
    {"Pkt Len[us]", "Packet Length [us]", false, 70, 3},
    {"VBUS Vol[V]", "VBUS Voltage [V]", false, 70, 4},
    {"VBUS Curr[A]", "VBUS Current [A]", false, 70, 5},
    {"CH", "Channel", true, 40, 10},
    {"OS", "Ordered Set", true, 80, 11},
    {"Power", "Port Power Role", true, 60, 12},
    {"Data", "Port Data Role", true, 60, 13},
    {"Cable Plug", "Cable Plug", true, 80, 14},
    {"Type", "Message Type", true, 150, 15},
    {"Mes ID", "MessageID", true, 60, 16},
    {"Rev.", "Specification Revision", false, 40, 17},
    {"NumDOs", "Number of Data Objects", false, 60, 18},
    {"Extended", "Extended", false, 40, 19},
    {"Ex Header", "Extended Message Header (Extended=1)", false, 60, 27},
    {"Ex Chunked", "Extended Chunked (Extended=1)", false, 40, 20},
    {"Ex Chunk Num", "Extended Chunk Number (Extended=1)", false, 40, 21},
    {"Ex Request Chunk", "Extended Request Chunk (Extended=1)", false, 40, 22},
    {"Ex Data Size", "Extended Data Size (Extended=1)", false, 60, 23},
    {"Description", "Description", true, 300, 24},
    {"Message Size", "Message Size", false, 60, 25},
    {"Header", "Message Header", false, 60, 26},
    {"Data Objects or Ex Data", "Data Objects (Extended=0) or Extended Data Bytes (Extended=1)", false, 200,
     28},
    {"Payload", "Data Payload", false, 200, 34},
    {"CRC", "CRC", false, 80, 29},
    {"Edges", "Number of CC Edges", false, 60, 30},
    {"CC1 Vol[V]", "CC1 Voltage [V]", false, 70, 6},
    {"CC1 Curr[A]", "CC1 Current [A]", false, 70, 7},
    {"CC2 Vol[V]", "CC2 Voltage [V]", false, 70, 8},
    {"CC2 Cur[A]", "CC2 Current [A]", false, 70, 9},
    {"BMC", "BMC", false, 200, 33},
    {"Preamble Len", "Preamble Length [bits]", false, 80, 32},
    {"Ave.UI[us]", "Average Unit Interval [us]", false, 80, 31},
    {"Message Bytes (HEX)", "PD Message Bytes (HEX)", false, 190, 35},
    {"Message Bytes (ASCII)", "PD Message Bytes (ASCII)", false, 190, 36},
    {"VBUS Watt[W]", "VBUS Wattage [W]", false, 70, 37},
};

bool ValidId(int id) { return id >= 0 && id < kColumnCount; }

// Gates: P needs a preamble, PC a preamble and a good CRC.
bool GateP(const CCCPacket& p) { return p.preambleFound; }
bool GatePC(const CCCPacket& p) { return p.preambleFound && p.crcOk; }

// Bytes of `data` that a message claims, clamped to the array.
int ClampedByteCount(const CCCPacket& p) { return std::clamp(p.byteCount, 0, kPacketDataSize); }

void AppendDataObjectText(std::string& out, const CCCPacket& p, int i) {
  if (p.IsExtended()) return;
  out += '[';
  AppendDec(out, i + 1);
  out += "]:";
  AppendHex(out, GetDataObject(p, i), 8);
  out += "h ";
}

void AppendSymbolsText(std::string& out, const CCCPacket& p) {
  if (!p.symbols) return;
  for (int i = 0; i < p.symbolCount; ++i) {
    const uint8_t s = p.symbols[i];
    switch (s) {
      case kSymSync1:
        out += "[SYNC-1]";
        break;
      case kSymSync2:
        out += "[SYNC-2]";
        break;
      case kSymSync3:
        out += "[SYNC-3]";
        break;
      case kSymRst1:
        out += "[RST-1]";
        break;
      case kSymRst2:
        out += "[RST-2]";
        break;
      case kSymEop:
        out += "[EOP]";
        break;
      default:
        if (s <= 15) out += "0123456789ABCDEF"[s];
        break;
    }
  }
}

void AppendCrcText(std::string& out, const CCCPacket& p) {
  if (!p.IsSopFamily()) {
    out += '-';
    return;
  }
  AppendHex(out, p.receivedCrc, 8);
  out += 'h';
  if (!p.crcOk) out += "(Bad)";
}

void AppendExtendedDataText(std::string& out, const CCCPacket& p) {
  if (!p.IsExtended()) return;
  const int size = GetExtDataSize(p);
  if (size == 0) return;
  int avail = p.byteCount < 4 ? 0 : static_cast<uint16_t>(p.byteCount - 4);
  // A chunk carries NumDO × 4 - 2 data bytes (none when that is negative).
  if (GetExtChunked(p)) avail = std::min(avail, p.NumDataObjects() * 4 - 2);
  const int n = std::clamp(std::min(size, avail), 0, kPacketDataSize - 4);
  for (int i = 0; i < n; ++i) {
    if (i != 0) out += '-';
    AppendHex(out, p.data[4 + i], 2);
  }
  out += 'h';
}

void AppendHexText(std::string& out, const CCCPacket& p) {
  if (!p.IsSopFamily()) return;
  const int n = ClampedByteCount(p);
  for (int i = 0; i < n; ++i) {
    if (i != 0) out += ' ';
    AppendHex(out, p.data[i], 2);
  }
}

void AppendAsciiText(std::string& out, const CCCPacket& p) {
  if (!p.IsSopFamily()) return;
  const int n = ClampedByteCount(p);
  for (int i = 0; i < n; ++i) {
    const uint8_t b = p.data[i];
    out += (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '.';
  }
}

void AppendBmcText(std::string& out, const CCCPacket& p) {
  if (p.bits) {
    for (int i = 0; i < p.bitCount; ++i) out += static_cast<char>('0' + p.Bit(i));
  }
  out += " (";
  AppendDec(out, p.bitCount);
  out += "bits)";
}

void AppendUnitInterval(std::string& out, const CCCPacket& p) {
  AppendFixed(out, p.unitInterval, 3);
  if (p.unitInterval < 3.03f || p.unitInterval > 3.7f) out += "(Bad)";
}

int64_t TimeOrigin(const CCCPacket& p) {
  return p.store != nullptr ? static_cast<int64_t>(p.store->TimeOrigin()) : 0;
}

// Snapshot values as the sort keys read them: no lookup; a message without a snapshot reads as 0.
struct Snapshot {
  int64_t vbusMv = 0, vbusMa = 0, cc1Mv = 0, cc1Ma = 0, cc2Mv = 0, cc2Ma = 0;
};
Snapshot ReadSnapshot(const CCCPacket& p) {
  Snapshot s;
  if (HasVbusSnapshot(p)) {
    s.vbusMv = p.vbusMv;
    s.vbusMa = p.vbusMa;
    s.cc1Mv = p.cc1Mv;
    s.cc1Ma = p.cc1Ma;
    s.cc2Mv = p.cc2Mv;
    s.cc2Ma = p.cc2Ma;
  }
  return s;
}

inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool ContainsUpper(std::string_view hay, std::string_view upperNeedle) {
  if (upperNeedle.empty()) return true;
  if (hay.size() < upperNeedle.size()) return false;
  auto it = std::search(hay.begin(), hay.end(), upperNeedle.begin(), upperNeedle.end(),
                        [](char a, char b) { return Upper(a) == b; });
  return it != hay.end();
}

}  // namespace

const char* GetColumnShortTitle(int columnId) {
  return ValidId(columnId) ? kColumns[columnId].shortTitle : "";
}

const char* GetColumnLongTitle(int columnId) { return ValidId(columnId) ? kColumns[columnId].longTitle : ""; }

bool GetColumnDefaults(int columnId, ColumnInfo& out) {
  if (!ValidId(columnId)) return false;
  const ColumnDef& d = kColumns[columnId];
  out.shown = d.shown ? 1 : 0;
  out.width = d.width;
  out.order = d.order;
  return true;
}

ColumnTable GetDefaultColumnTable() {
  ColumnTable t{};
  for (int id = 0; id < kColumnCount; ++id) GetColumnDefaults(id, t[id]);
  return t;
}

bool IsReadingColumn(int columnId) {
  switch (columnId) {
    case kColVbusVoltage:
    case kColVbusCurrent:
    case kColCc1Voltage:
    case kColCc1Current:
    case kColCc2Voltage:
    case kColCc2Current:
    case kColVbusPower:
      return true;
    default:
      return false;
  }
}

void AppendColumnText(std::string& out, const CCCPacket& p, int columnId, bool reverseCurrent) {
  switch (columnId) {
    case kColNumber:
      AppendDec(out, p.index);
      return;
    case kColIdleTime:
      AppendTimeSpan(out, static_cast<int64_t>(p.idleTime));
      return;
    case kColTimestamp:
      AppendTimeSpan(out, static_cast<int64_t>(p.time - static_cast<uint64_t>(TimeOrigin(p))));
      return;
    case kColPacketLength:
      AppendDec(out, PacketDurationUs(p));
      return;
    case kColVbusVoltage:
      AppendVbusVoltage(out, p);
      return;
    case kColVbusCurrent:
      AppendVbusCurrent(out, p, reverseCurrent);
      return;
    case kColChannel:
      out += "CC";
      AppendDec(out, static_cast<int64_t>(p.ccLine) + 1);
      return;
    case kColOrderedSet:
      if (GateP(p)) out += GetOrderedSetName(p.type);
      return;
    case kColPowerRole:
      if (GatePC(p) && p.type == kTypeSop) out += GetPowerRoleBit(p) ? "Source" : "Sink";
      return;
    case kColDataRole:
      if (GatePC(p) && p.type == kTypeSop) out += GetDataRoleBit(p) ? "DFP" : "UFP";
      return;
    case kColCablePlug:
      if (GatePC(p) && (p.type == kTypeSopPrime || p.type == kTypeSopDoublePrime)) {
        out += GetPowerRoleBit(p) ? "Cable Plug" : "UFP or DFP";
      }
      return;
    case kColMessageType:
      if (GatePC(p)) AppendMessageTypeName(out, p);
      return;
    case kColMessageId:
      if (GatePC(p)) AppendDec(out, GetMessageId(p));
      return;
    case kColRevision:
      if (GatePC(p)) out += GetRevisionText(p);
      return;
    case kColNumDataObjects:
      if (GatePC(p)) AppendDec(out, p.NumDataObjects());
      return;
    case kColExtended:
      if (GatePC(p) && (p.Header() & 0x0080)) AppendDec(out, GetExtendedBit(p));
      return;
    case kColExHeader:
      if (GatePC(p) && p.IsExtended()) {
        AppendHex(out, p.ExtHeader(), 4);
        out += 'h';
      }
      return;
    case kColExChunked:
      if (GatePC(p) && p.IsExtended()) AppendDec(out, GetExtChunked(p));
      return;
    case kColExChunkNumber:
      if (GatePC(p) && p.IsExtended()) AppendDec(out, GetExtChunkNumber(p));
      return;
    case kColExRequestChunk:
      if (GatePC(p) && p.IsExtended()) AppendDec(out, GetExtRequestChunk(p));
      return;
    case kColExDataSize:
      if (GatePC(p) && p.IsExtended()) AppendDec(out, GetExtDataSize(p));
      return;
    case kColDescription:
      if (GatePC(p)) AppendDescription(out, p);
      return;
    case kColMessageSize:
      if (GateP(p)) AppendDec(out, p.byteCount);
      return;
    case kColHeader:
      if (GatePC(p)) {
        AppendHex(out, p.Header(), 4);
        out += 'h';
      }
      return;
    case kColDataObjects:
      if (!GatePC(p)) return;
      if (p.IsExtended()) {
        AppendExtendedDataText(out, p);
      } else {
        for (int i = 0; i < p.NumDataObjects(); ++i) AppendDataObjectText(out, p, i);
      }
      return;
    case kColPayload:
      if (GateP(p)) AppendSymbolsText(out, p);
      return;
    case kColCrc:
      if (GateP(p)) AppendCrcText(out, p);
      return;
    case kColEdges:
      AppendDec(out, p.edgeCount);
      return;
    case kColCc1Voltage:
      AppendCcVoltage(out, p, 0);
      return;
    case kColCc1Current:
      AppendCcCurrent(out, p, 0, reverseCurrent);
      return;
    case kColCc2Voltage:
      AppendCcVoltage(out, p, 1);
      return;
    case kColCc2Current:
      AppendCcCurrent(out, p, 1, reverseCurrent);
      return;
    case kColBmc:
      AppendBmcText(out, p);
      return;
    case kColPreambleLength:
      AppendDec(out, p.preambleLength);
      return;
    case kColUnitInterval:
      AppendUnitInterval(out, p);
      return;
    case kColHexBytes:
      AppendHexText(out, p);
      return;
    case kColAsciiBytes:
      AppendAsciiText(out, p);
      return;
    case kColVbusPower:
      AppendVbusPower(out, p, reverseCurrent);
      return;
    default:
      return;
  }
}

std::string GetColumnText(const CCCPacket& p, int columnId, bool reverseCurrent) {
  std::string s;
  AppendColumnText(s, p, columnId, reverseCurrent);
  return s;
}

int64_t GetColumnSortKey(const CCCPacket& p, int columnId) {
  const bool crc = p.crcOk;
  switch (columnId) {
    case kColNumber:
      return p.index;
    case kColIdleTime:
      return static_cast<int64_t>(p.idleTime);
    case kColTimestamp:
      return static_cast<int64_t>(p.time);
    case kColPacketLength:
      return PacketDurationUs(p);
    case kColVbusVoltage:
      return ReadSnapshot(p).vbusMv;
    case kColVbusCurrent:
      return ReadSnapshot(p).vbusMa;
    case kColChannel:
      return p.ccLine;
    case kColOrderedSet:
      return p.type;
    case kColPowerRole:
      return crc ? GetPowerRoleBit(p) : -1;
    case kColDataRole:
      return crc ? GetDataRoleBit(p) : -1;
    case kColCablePlug:
      return crc && (p.type == kTypeSopPrime || p.type == kTypeSopDoublePrime) ? GetPowerRoleBit(p) : -1;
    case kColMessageType:
      return crc ? p.GetMessageType() : -1;
    case kColMessageId:
      return crc ? GetMessageId(p) : -1;
    case kColRevision:
      return crc ? GetSpecRevision(p) : -1;
    case kColNumDataObjects:
      return crc ? p.NumDataObjects() : -1;
    case kColExtended:
      return crc && GetSpecRevision(p) >= 2 ? GetExtendedBit(p) : -1;
    case kColExHeader:
      return crc && p.IsExtended() ? p.ExtHeader() : -1;
    case kColExChunked:
      return crc && p.IsExtended() ? GetExtChunked(p) : -1;
    case kColExChunkNumber:
      return crc && p.IsExtended() ? GetExtChunkNumber(p) : -1;
    case kColExRequestChunk:
      return crc && p.IsExtended() ? GetExtRequestChunk(p) : -1;
    case kColExDataSize:
      return crc && p.IsExtended() ? GetExtDataSize(p) : -1;
    case kColMessageSize:
      return crc ? p.byteCount : -1;
    case kColHeader:
      return crc ? p.Header() : -1;
    case kColCrc:
      return p.receivedCrc;
    case kColEdges:
      return p.edgeCount;
    case kColCc1Voltage:
      return ReadSnapshot(p).cc1Mv;
    case kColCc1Current:
      return ReadSnapshot(p).cc1Ma;
    case kColCc2Voltage:
      return ReadSnapshot(p).cc2Mv;
    case kColCc2Current:
      return ReadSnapshot(p).cc2Ma;
    case kColPreambleLength:
      return p.preambleFound ? p.preambleLength : -1;
    case kColUnitInterval:
      return p.preambleFound ? static_cast<int64_t>(p.unitInterval * 1000) : -1;
    case kColVbusPower: {
      const Snapshot s = ReadSnapshot(p);
      return s.vbusMa * s.vbusMv;
    }
    default:  // 21, 24, 25, 32, 35, 36 and unknown ids
      return -1;
  }
}

int FindColumnText(const CCCPacket& p, std::string_view text, bool reverseCurrent) {
  std::string needle(text);
  for (char& c : needle) c = Upper(c);
  std::string cell;
  for (int id = 0; id < kColumnCount; ++id) {
    cell.clear();
    AppendColumnText(cell, p, id, reverseCurrent);
    if (!cell.empty() && ContainsUpper(cell, needle)) return id;
  }
  return -1;
}

void AppendCsvQuoted(std::string& out, std::string_view text) {
  out += '"';
  size_t start = 0;
  for (size_t q = text.find('"'); q != std::string_view::npos; q = text.find('"', q + 1)) {
    out.append(text.data() + start, q + 1 - start);
    out += '"';
    start = q + 1;
  }
  out.append(text.data() + start, text.size() - start);
  out += '"';
}

std::vector<int> GetCsvColumnIds(const ColumnTable& columns, bool visibleOnly) {
  std::vector<int> ids;
  for (int k = 0; k < kColumnCount; ++k) {
    for (int id = 0; id < kColumnCount; ++id) {
      if (columns[id].order != k || (visibleOnly && !columns[id].shown)) continue;
      if (IsReadingColumn(id)) continue;  // the export writes the readings apart
      ids.push_back(id);
      break;
    }
  }
  return ids;
}

void AppendCsvCells(std::string& out, const CCCPacket& p, std::span<const int> columnIds,
                    bool reverseCurrent) {
  for (int id : columnIds) {
    out += ',';
    const size_t start = out.size();
    AppendColumnText(out, p, id, reverseCurrent);
    if (out.find('"', start) == std::string::npos) {
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(start), '"');
      out += '"';
    } else {
      const std::string text = out.substr(start);
      out.resize(start);
      AppendCsvQuoted(out, text);
    }
  }
}

void AppendCsvCells(std::string& out, const CCCPacket& p, const ColumnTable& columns, bool visibleOnly,
                    bool reverseCurrent) {
  const std::vector<int> ids = GetCsvColumnIds(columns, visibleOnly);
  AppendCsvCells(out, p, ids, reverseCurrent);
}

std::string GetCsvCells(const CCCPacket& p, const ColumnTable& columns, bool visibleOnly,
                        bool reverseCurrent) {
  std::string s;
  AppendCsvCells(s, p, columns, visibleOnly, reverseCurrent);
  return s;
}

std::string GetDataObjectText(const CCCPacket& p, int i) {
  std::string s;
  AppendDataObjectText(s, p, i);
  return s;
}

std::string GetSymbolsText(const CCCPacket& p) {
  std::string s;
  AppendSymbolsText(s, p);
  return s;
}

std::string GetCrcText(const CCCPacket& p) {
  std::string s;
  AppendCrcText(s, p);
  return s;
}

std::string GetExtendedDataText(const CCCPacket& p) {
  std::string s;
  AppendExtendedDataText(s, p);
  return s;
}

std::string GetHexText(const CCCPacket& p) {
  std::string s;
  AppendHexText(s, p);
  return s;
}

std::string GetAsciiText(const CCCPacket& p) {
  std::string s;
  AppendAsciiText(s, p);
  return s;
}

}  // namespace qv

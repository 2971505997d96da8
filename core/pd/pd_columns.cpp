/*
 * Keeps one catalogue row per column id. Each row holds titles, a key, default visibility, width
 * and order, a flag for snapshot readings, a sort mode, and two callbacks: one appends the cell
 * text and one returns an int64 sort key. The public functions check the id, then index the table;
 * an id out of range gives nullptr, "", false, -1 or no text. Display order, text search and CSV
 * export are all built on AppendColumnText. Header-field cells stay empty unless a preamble was
 * found, and most of them also need a good CRC.
 */
#include "core/pd/pd_columns.h"

#include <algorithm>
#include <cctype>

#include "core/capture/capture_store.h"
#include "core/pd/pd_format.h"
#include "core/pd/pd_names.h"
#include "core/pd/pd_summary.h"

namespace qv {

namespace {

bool ValidId(int id) { return id >= 0 && id < kColumnCount; }

// Gates: P needs a preamble, PC a preamble and a good CRC.
bool GateP(const CCCPacket& p) { return p.preambleFound; }
bool GatePC(const CCCPacket& p) { return p.preambleFound && p.crcOk; }

// SOP' and SOP'' carry the cable-plug bit where SOP carries the power role.
bool IsCablePlugType(const CCCPacket& p) { return p.type == kTypeSopPrime || p.type == kTypeSopDoublePrime; }

// Bytes of `data` that a message claims, clamped to the array.
int ClampedByteCount(const CCCPacket& p) { return std::clamp(p.byteCount, 0, kPacketDataSize); }

// Each object is written as "[n]:XXXXXXXXh " with n counted from 1 and a trailing space. Extended
// messages get no text.
void AppendDataObjectText(std::string& out, const CCCPacket& p, int i) {
  if (p.IsExtended()) return;
  out += '[';
  AppendDec(out, i + 1);
  out += "]:";
  AppendHex(out, GetDataObject(p, i), 8);
  out += "h ";
}

// Named control symbols appear in brackets, data values 0 to 15 appear as one hex digit, and any
// other value is dropped.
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

// Messages outside the SOP family show "-". Otherwise the CRC is written as 8 hex digits plus 'h',
// with "(Bad)" added when the check failed.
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
  // avail is what follows the 2-byte header and 2-byte extended header: byteCount 30 gives 26.
  int avail = p.byteCount < 4 ? 0 : static_cast<uint16_t>(p.byteCount - 4);
  // A chunk carries NumDO × 4 - 2 data bytes (none when that is negative).
  if (GetExtChunked(p)) avail = std::min(avail, p.NumDataObjects() * 4 - 2);
  // The clamp keeps 4 + i inside data. Chunked with NumDO 7 gives a cap of 26, so size 26 prints
  // 26 bytes as "XX-XX-…h". If n is 0 while size is not, only "h" is written.
  const int n = std::clamp(std::min(size, avail), 0, kPacketDataSize - 4);
  for (int i = 0; i < n; ++i) {
    if (i != 0) out += '-';
    AppendHex(out, p.data[4 + i], 2);
  }
  out += 'h';
}

// Bytes are separated by spaces, with no 'h' suffix.
void AppendHexText(std::string& out, const CCCPacket& p) {
  if (!p.IsSopFamily()) return;
  const int n = ClampedByteCount(p);
  for (int i = 0; i < n; ++i) {
    if (i != 0) out += ' ';
    AppendHex(out, p.data[i], 2);
  }
}

// Printable ASCII from 0x20 to 0x7E is kept; every other byte shows as '.'.
void AppendAsciiText(std::string& out, const CCCPacket& p) {
  if (!p.IsSopFamily()) return;
  const int n = ClampedByteCount(p);
  for (int i = 0; i < n; ++i) {
    const uint8_t b = p.data[i];
    out += (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '.';
  }
}

// One '0' or '1' is written per bit, then "(Nbits)". The count is written even when there is no
// bit array.
void AppendBmcText(std::string& out, const CCCPacket& p) {
  if (p.bits) {
    for (int i = 0; i < p.bitCount; ++i) out += static_cast<char>('0' + p.Bit(i));
  }
  out += " (";
  AppendDec(out, p.bitCount);
  out += "bits)";
}

// The value has three decimals, and "(Bad)" is added outside the accepted range.
void AppendUnitInterval(std::string& out, const CCCPacket& p) {
  AppendFixed(out, p.unitInterval, 3);
  if (!UnitIntervalInRange(p.unitInterval)) out += "(Bad)";
}

// Without a store the origin is 0, so the timestamp shows the raw time.
int64_t TimeOrigin(const CCCPacket& p) {
  return p.store != nullptr ? static_cast<int64_t>(p.store->TimeOrigin()) : 0;
}

// Snapshot values as the sort keys read them: no lookup; a message without a snapshot reads as 0.
struct Snapshot {
  int64_t vbusMv = 0, vbusMa = 0, cc1Mv = 0, cc1Ma = 0, cc2Mv = 0, cc2Ma = 0;
};
// All six values stay 0 when the message has no snapshot, so such rows sort as zero readings.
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

// ASCII-only folding, with no locale.
inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Only hay is folded, so the caller must pass an already uppercase needle. An empty needle always
// matches.
bool ContainsUpper(std::string_view hay, std::string_view upperNeedle) {
  if (upperNeedle.empty()) return true;
  if (hay.size() < upperNeedle.size()) return false;
  auto it = std::search(hay.begin(), hay.end(), upperNeedle.begin(), upperNeedle.end(),
                        [](char a, char b) { return Upper(a) == b; });
  return it != hay.end();
}

using T = std::string;
using P = const CCCPacket&;
constexpr ColumnSort kKey = ColumnSort::kByKey;
constexpr ColumnSort kText = ColumnSort::kByText;
constexpr bool kShown = true, kHidden = false;
// Reading columns show snapshot values; CSV export asks ColumnsInDisplayOrder to leave them out.
constexpr bool kReading = true, kMessage = false;

// Appends a header field as decimal when the message passes the gate.
#define QV_GATED_DEC(gate, expr)     \
  [](T& o, P p, bool) {              \
    if (gate(p)) AppendDec(o, expr); \
  }
// Filled only for extended messages that pass the preamble and CRC gate.
#define QV_EXT_DEC(expr)                                 \
  [](T& o, P p, bool) {                                  \
    if (GatePC(p) && p.IsExtended()) AppendDec(o, expr); \
  }
// Non-extended or bad-CRC messages get -1 and sort together below every real value.
#define QV_EXT_KEY(expr) [](P p) -> int64_t { return p.crcOk && p.IsExtended() ? (expr) : -1; }
#define QV_CRC_KEY(expr) [](P p) -> int64_t { return p.crcOk ? (expr) : -1; }

// One row per column, in column id order.
constexpr ColumnDescriptor kCatalogue[] = {
    {"#", "Packet Number", "number", kShown, 50, 0, kMessage, kKey,  //
     [](T& o, P p, bool) { AppendDec(o, p.index); }, [](P p) -> int64_t { return p.index; }},
    {"Idle Time", "Idle Time", "idle", kHidden, 120, 1, kMessage, kKey,
     [](T& o, P p, bool) { AppendTimeSpan(o, static_cast<int64_t>(p.idleTime)); },
     [](P p) -> int64_t { return static_cast<int64_t>(p.idleTime); }},
    {"Timestamp", "Timestamp", "time", kShown, 120, 2, kMessage, kKey,
     [](T& o, P p, bool) {
       // The cell shows time since the store's origin, while the key uses the raw time; for one
       // store both give the same order.
       AppendTimeSpan(o, static_cast<int64_t>(p.time - static_cast<uint64_t>(TimeOrigin(p))));
     },
     [](P p) -> int64_t { return static_cast<int64_t>(p.time); }},
    {"Pkt Len[us]", "Packet Length [us]", "length", kHidden, 70, 3, kMessage, kKey,
     [](T& o, P p, bool) { AppendDec(o, PacketDurationUs(p)); },
     [](P p) -> int64_t { return PacketDurationUs(p); }},
    {"VBUS Vol[V]", "VBUS Voltage [V]", "vbus_v", kHidden, 70, 4, kReading, kKey,
     [](T& o, P p, bool) { AppendVbusVoltage(o, p); }, [](P p) { return ReadSnapshot(p).vbusMv; }},
    {"VBUS Curr[A]", "VBUS Current [A]", "vbus_a", kHidden, 70, 5, kReading, kKey,
     [](T& o, P p, bool rev) { AppendVbusCurrent(o, p, rev); }, [](P p) { return ReadSnapshot(p).vbusMa; }},
    {"CH", "Channel", "cc", kShown, 40, 10, kMessage, kKey,
     [](T& o, P p, bool) {
       // ccLine 0 shows as "CC1".
       o += "CC";
       AppendDec(o, static_cast<int64_t>(p.ccLine) + 1);
     },
     [](P p) -> int64_t { return p.ccLine; }},
    {"OS", "Ordered Set", "os", kShown, 80, 11, kMessage, kKey,
     [](T& o, P p, bool) {
       if (GateP(p)) o += GetOrderedSetName(p.type);
     },
     [](P p) -> int64_t { return p.type; }},
    {"Power", "Port Power Role", "power_role", kShown, 60, 12, kMessage, kText,
     [](T& o, P p, bool) {
       // Filled only for SOP messages; other types leave the cell empty.
       if (GatePC(p) && p.type == kTypeSop) o += GetPowerRoleBit(p) ? "Source" : "Sink";
     },
     QV_CRC_KEY(GetPowerRoleBit(p))},
    {"Data", "Port Data Role", "data_role", kShown, 60, 13, kMessage, kText,
     [](T& o, P p, bool) {
       if (GatePC(p) && p.type == kTypeSop) o += GetDataRoleBit(p) ? "DFP" : "UFP";
     },
     QV_CRC_KEY(GetDataRoleBit(p))},
    {"Cable Plug", "Cable Plug", "cable_plug", kShown, 80, 14, kMessage, kText,
     [](T& o, P p, bool) {
       // For SOP' and SOP'' the power-role bit reads as the cable-plug flag.
       if (GatePC(p) && IsCablePlugType(p)) o += GetPowerRoleBit(p) ? "Cable Plug" : "UFP or DFP";
     },
     QV_CRC_KEY(IsCablePlugType(p) ? GetPowerRoleBit(p) : -1)},
    {"Type", "Message Type", "type", kShown, 150, 15, kMessage, kText,
     [](T& o, P p, bool) {
       if (GatePC(p)) AppendMessageTypeName(o, p);
     },
     QV_CRC_KEY(p.GetMessageType())},
    {"Mes ID", "MessageID", "message_id", kShown, 60, 16, kMessage, kKey,  //
     QV_GATED_DEC(GatePC, GetMessageId(p)), QV_CRC_KEY(GetMessageId(p))},
    {"Rev.", "Specification Revision", "revision", kHidden, 40, 17, kMessage, kText,
     [](T& o, P p, bool) {
       if (GatePC(p)) o += GetRevisionText(p);
     },
     QV_CRC_KEY(GetSpecRevision(p))},
    {"NumDOs", "Number of Data Objects", "num_dos", kHidden, 60, 18, kMessage, kKey,
     QV_GATED_DEC(GatePC, p.NumDataObjects()), QV_CRC_KEY(p.NumDataObjects())},
    {"Extended", "Extended", "extended", kHidden, 40, 19, kMessage, kKey,
     [](T& o, P p, bool) {
       // The text appears only when header bit 0x0080 is set, while the sort key is -1 for
       // revisions below 2.
       if (GatePC(p) && (p.Header() & 0x0080)) AppendDec(o, GetExtendedBit(p));
     },
     QV_CRC_KEY(GetSpecRevision(p) >= 2 ? GetExtendedBit(p) : -1)},
    {"Ex Header", "Extended Message Header (Extended=1)", "ex_header", kHidden, 60, 27, kMessage, kText,
     [](T& o, P p, bool) {
       if (GatePC(p) && p.IsExtended()) {
         AppendHex(o, p.ExtHeader(), 4);
         o += 'h';
       }
     },
     QV_EXT_KEY(p.ExtHeader())},
    {"Ex Chunked", "Extended Chunked (Extended=1)", "ex_chunked", kHidden, 40, 20, kMessage, kText,  //
     QV_EXT_DEC(GetExtChunked(p)), QV_EXT_KEY(GetExtChunked(p))},
    {"Ex Chunk Num", "Extended Chunk Number (Extended=1)", "ex_chunk", kHidden, 40, 21, kMessage, kText,
     QV_EXT_DEC(GetExtChunkNumber(p)), QV_EXT_KEY(GetExtChunkNumber(p))},
    {"Ex Request Chunk", "Extended Request Chunk (Extended=1)", "ex_request", kHidden, 40, 22, kMessage,
     kText, QV_EXT_DEC(GetExtRequestChunk(p)), QV_EXT_KEY(GetExtRequestChunk(p))},
    {"Ex Data Size", "Extended Data Size (Extended=1)", "ex_size", kHidden, 60, 23, kMessage, kText,
     QV_EXT_DEC(GetExtDataSize(p)), QV_EXT_KEY(GetExtDataSize(p))},
    {"Description", "Description", "description", kShown, 300, 24, kMessage, kText,
     [](T& o, P p, bool) {
       // This column has no sort key, so GetColumnSortKey returns -1 for it.
       if (GatePC(p)) AppendDescription(o, p);
     },
     nullptr},
    {"Message Size", "Message Size", "size", kHidden, 60, 25, kMessage, kKey,  //
     QV_GATED_DEC(GateP, p.byteCount), QV_CRC_KEY(p.byteCount)},
    {"Header", "Message Header", "header", kHidden, 60, 26, kMessage, kKey,
     [](T& o, P p, bool) {
       if (GatePC(p)) {
         AppendHex(o, p.Header(), 4);
         o += 'h';
       }
     },
     QV_CRC_KEY(p.Header())},
    {"Data Objects or Ex Data", "Data Objects (Extended=0) or Extended Data Bytes (Extended=1)",
     "data_objects", kHidden, 200, 28, kMessage, kText,
     [](T& o, P p, bool) {
       if (!GatePC(p)) return;
       if (p.IsExtended()) {
         AppendExtendedDataText(o, p);
       } else {
         // Writes one entry per data object the header counts.
         for (int i = 0; i < p.NumDataObjects(); ++i) AppendDataObjectText(o, p, i);
       }
     },
     nullptr},
    {"Payload", "Data Payload", "payload", kHidden, 200, 34, kMessage, kText,
     [](T& o, P p, bool) {
       // Symbols need only a preamble, so messages with a bad CRC still show them.
       if (GateP(p)) AppendSymbolsText(o, p);
     },
     nullptr},
    {"CRC", "CRC", "crc", kHidden, 80, 29, kMessage, kKey,
     [](T& o, P p, bool) {
       // Only the preamble gate applies here; a failed check shows as "(Bad)" rather than as an
       // empty cell.
       if (GateP(p)) AppendCrcText(o, p);
     },
     [](P p) -> int64_t { return p.receivedCrc; }},
    {"Edges", "Number of CC Edges", "edges", kHidden, 60, 30, kMessage, kKey,  //
     [](T& o, P p, bool) { AppendDec(o, p.edgeCount); }, [](P p) -> int64_t { return p.edgeCount; }},
    {"CC1 Vol[V]", "CC1 Voltage [V]", "cc1_v", kHidden, 70, 6, kReading, kKey,
     [](T& o, P p, bool) { AppendCcVoltage(o, p, 0); }, [](P p) { return ReadSnapshot(p).cc1Mv; }},
    {"CC1 Curr[A]", "CC1 Current [A]", "cc1_a", kHidden, 70, 7, kReading, kKey,
     [](T& o, P p, bool rev) { AppendCcCurrent(o, p, 0, rev); }, [](P p) { return ReadSnapshot(p).cc1Ma; }},
    {"CC2 Vol[V]", "CC2 Voltage [V]", "cc2_v", kHidden, 70, 8, kReading, kKey,
     [](T& o, P p, bool) { AppendCcVoltage(o, p, 1); }, [](P p) { return ReadSnapshot(p).cc2Mv; }},
    {"CC2 Cur[A]", "CC2 Current [A]", "cc2_a", kHidden, 70, 9, kReading, kKey,
     [](T& o, P p, bool rev) { AppendCcCurrent(o, p, 1, rev); }, [](P p) { return ReadSnapshot(p).cc2Ma; }},
    {"BMC", "BMC", "bmc", kHidden, 200, 33, kMessage, kText,  //
     [](T& o, P p, bool) { AppendBmcText(o, p); }, nullptr},
    {"Preamble Len", "Preamble Length [bits]", "preamble", kHidden, 80, 32, kMessage, kText,
     [](T& o, P p, bool) { AppendDec(o, p.preambleLength); },
     [](P p) -> int64_t { return p.preambleFound ? p.preambleLength : -1; }},
    {"Ave.UI[us]", "Average Unit Interval [us]", "ui", kHidden, 80, 31, kMessage, kText,
     [](T& o, P p, bool) { AppendUnitInterval(o, p); },
     [](P p) -> int64_t { return p.preambleFound ? static_cast<int64_t>(p.unitInterval * 1000) : -1; }},
    {"Message Bytes (HEX)", "PD Message Bytes (HEX)", "hex", kHidden, 190, 35, kMessage, kText,
     [](T& o, P p, bool) { AppendHexText(o, p); }, nullptr},
    {"Message Bytes (ASCII)", "PD Message Bytes (ASCII)", "ascii", kHidden, 190, 36, kMessage, kText,
     [](T& o, P p, bool) { AppendAsciiText(o, p); }, nullptr},
    {"VBUS Watt[W]", "VBUS Wattage [W]", "vbus_w", kHidden, 70, 37, kReading, kKey,
     [](T& o, P p, bool rev) { AppendVbusPower(o, p, rev); },
     [](P p) {
       const Snapshot s = ReadSnapshot(p);
       // mA times mV gives microwatts: 3000 mA at 20000 mV is 60000000. Without a snapshot it is
       // 0.
       return s.vbusMa * s.vbusMv;
     }},
    {"Recovered", "Recovered by Tolerant Decoding", "recovered", kHidden, 70, 38, kMessage, kKey,
     [](T& o, P p, bool) {
       if (p.recovered) o += "Recovered";
     },
     [](P p) -> int64_t { return p.recovered ? 1 : 0; }},
};
// Lookups index by id, so the rows must stay in id order with no gaps.
static_assert(std::size(kCatalogue) == kColumnCount, "one catalogue row per column id");

#undef QV_GATED_DEC
#undef QV_EXT_DEC
#undef QV_EXT_KEY
#undef QV_CRC_KEY

}  // namespace

// Returns nullptr for an id out of range.
const ColumnDescriptor* GetColumn(int columnId) {
  return ValidId(columnId) ? &kCatalogue[columnId] : nullptr;
}

const char* GetColumnShortTitle(int columnId) {
  return ValidId(columnId) ? kCatalogue[columnId].shortTitle : "";
}

const char* GetColumnLongTitle(int columnId) {
  return ValidId(columnId) ? kCatalogue[columnId].longTitle : "";
}

const char* GetColumnKey(int columnId) { return ValidId(columnId) ? kCatalogue[columnId].key : ""; }

// Compares case-insensitively against the key, the short title and the long title, and returns the
// lowest matching id or -1. "VBUS_V" finds the "vbus_v" column.
int FindColumnByName(std::string_view name) {
  auto same = [&](std::string_view other) {
    return other.size() == name.size() &&
           std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) ==
                    std::tolower(static_cast<unsigned char>(b));
           });
  };
  for (int id = 0; id < kColumnCount; ++id)
    if (same(GetColumnKey(id)) || same(kCatalogue[id].shortTitle) || same(kCatalogue[id].longTitle))
      return id;
  return -1;
}

// shown is stored as 1 or 0; an invalid id leaves out untouched.
bool GetColumnDefaults(int columnId, ColumnInfo& out) {
  if (!ValidId(columnId)) return false;
  const ColumnDescriptor& d = kCatalogue[columnId];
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

bool IsReadingColumn(int columnId) { return ValidId(columnId) && kCatalogue[columnId].reading; }

bool SortsByKey(int columnId) { return ValidId(columnId) && kCatalogue[columnId].sort == ColumnSort::kByKey; }

// Walks order values 0 to kColumnCount-1 and scans every id for each. An order outside that range
// is never listed. With kFirst, only the lowest id at each order value is kept.
std::vector<int> ColumnsInDisplayOrder(const ColumnTable& columns, bool shownOnly, bool withReadings,
                                       OrderTies ties) {
  std::vector<int> ids;
  for (int k = 0; k < kColumnCount; ++k) {
    for (int id = 0; id < kColumnCount; ++id) {
      const ColumnInfo& c = columns[static_cast<size_t>(id)];
      if (c.order != k || (shownOnly && !c.shown) || (!withReadings && kCatalogue[id].reading)) continue;
      ids.push_back(id);
      if (ties == OrderTies::kFirst) break;
    }
  }
  return ids;
}

// Keeps the first and last kEnd characters and replaces the middle with "...". Characters are
// counted by UTF-8 lead bytes, so a multibyte character is never split. Text within kListTextLimit
// characters is left as is.
void ShortenListText(std::string& text) {
  constexpr size_t kLimit = kListTextLimit, kEnd = kListTextEnd;
  if (text.size() <= kLimit) return;  // no more bytes than the limit: no more characters either
  // A UTF-8 continuation byte starts no character.
  auto starts = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  const size_t count = static_cast<size_t>(std::count_if(text.begin(), text.end(), starts));
  if (count <= kLimit) return;
  auto offsetOf = [&](size_t n) {  // byte offset of character n
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      // Returns the byte where lead byte number n starts; if there is none, returns the string's
      // size.
      if (starts(text[i]) && seen++ == n) return i;
    }
    return text.size();
  };
  const size_t head = offsetOf(kEnd);
  // Starting the tail at character count - kEnd keeps exactly the last kEnd characters.
  const size_t tail = offsetOf(count - kEnd);
  text.replace(head, tail - head, "...");
}

// An invalid id appends nothing.
void AppendColumnText(std::string& out, const CCCPacket& p, int columnId, bool reverseCurrent) {
  if (ValidId(columnId)) kCatalogue[columnId].appendText(out, p, reverseCurrent);
}

std::string GetColumnText(const CCCPacket& p, int columnId, bool reverseCurrent) {
  std::string s;
  AppendColumnText(s, p, columnId, reverseCurrent);
  return s;
}

int64_t GetColumnSortKey(const CCCPacket& p, int columnId) {
  // Returns -1 for an invalid id or a column without a key.
  if (!ValidId(columnId) || kCatalogue[columnId].sortKey == nullptr) return -1;
  return kCatalogue[columnId].sortKey(p);
}

// The needle is uppercased once. Each column's text is rebuilt and searched in id order, not
// display order, and hidden columns are searched too. Empty cells are skipped, so an empty needle
// finds the first column with any text. Returns -1 when nothing matches.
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

// Each quote is doubled inside surrounding quotes: a"b becomes "a""b".
void AppendCsvQuoted(std::string& out, std::string_view text) {
  out += '"';
  size_t start = 0;
  // Copies up to and including the quote, then adds a second quote.
  for (size_t q = text.find('"'); q != std::string_view::npos; q = text.find('"', q + 1)) {
    out.append(text.data() + start, q + 1 - start);
    out += '"';
    start = q + 1;
  }
  out.append(text.data() + start, text.size() - start);
  out += '"';
}

// Reading columns are never exported.
std::vector<int> GetCsvColumnIds(const ColumnTable& columns, bool visibleOnly) {
  return ColumnsInDisplayOrder(columns, visibleOnly, false);
}

void AppendCsvCells(std::string& out, const CCCPacket& p, std::span<const int> columnIds,
                    bool reverseCurrent) {
  for (int id : columnIds) {
    // Every cell, including the first, is preceded by a comma.
    out += ',';
    const size_t start = out.size();
    AppendColumnText(out, p, id, reverseCurrent);
    // Text is appended in place; without a quote it only needs the opening quote inserted at
    // start. Otherwise it is copied out and appended again with its quotes doubled.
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

// The Get functions return each Append helper's text in a new string.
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

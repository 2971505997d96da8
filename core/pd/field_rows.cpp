#include "core/pd/field_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/pd/field_bits.h"
#include "core/pd/pd_format.h"
#include "core/util/strfmt.h"

namespace qv {

void AppendDescription(std::string& out, const ValueTable* table, uint32_t value) {
  if (!table) return;
  const size_t start = out.size();
  for (const ValueEntry& e : table->entries) {
    if ((value & e.mask) != static_cast<uint32_t>(e.match)) continue;
    if (out.size() != start) out += ", ";
    // The scaled value wraps as 32-bit arithmetic does, without signed overflow.
    // Most entries are plain words: printf would copy them unchanged.
    if (std::strchr(e.format, '%') == nullptr) {
      out += e.format;
      continue;
    }
    auto scaled = static_cast<int32_t>(value * static_cast<uint32_t>(e.scale));
    AppendFormat(out, e.format, scaled);
  }
}

std::string DescribeValue(const ValueTable* table, uint32_t value) {
  std::string text;
  AppendDescription(text, table, value);
  return text;
}

std::string DescribeValue(const FieldRecord& field, uint32_t value) {
  return DescribeValue(field.table, value);
}

namespace {

constexpr int kRowBits = 128;

const char* PieceFormat(int width, bool withDecimal) {
  if (width <= 4) return "%Xh (%d)";
  if (width <= 8) return "%02Xh (%d)";
  if (width <= 12) return "%03Xh (%d)";
  if (width <= 16) return "%04Xh (%d)";
  if (width <= 20) return "%05Xh (%d)";
  if (width <= 24) return "%06Xh (%d)";
  if (width <= 28) return "%07Xh (%d)";
  return withDecimal ? "%08Xh (%d)" : "%08Xh";
}

// Emits the rows of one field shown with `shown` bits from absolute bit `pos`; `rel` is its offset in the
// range.
void AppendFieldRows(std::vector<FieldRow>& rows, const CFieldBitSource& src, const LayoutEntry& entry,
                     const FieldRecord& field, int64_t pos, int64_t rel, int64_t shown) {
  const ValueTable* table = entry.TableFor(field);
  for (int64_t o = 0; o < shown; o += kRowBits) {
    const int n = static_cast<int>(std::min<int64_t>(kRowBits, shown - o));
    FieldRow row;
    if (shown == 1)
      row.offset = Format("%d", static_cast<int>(rel));
    else
      row.offset = Format("%d..%d", static_cast<int>(rel + o), static_cast<int>(rel + o + n - 1));
    row.length = Format("%d", n);
    row.name = field.name;
    if (shown > 32)
      AppendFormat(row.name, "[%d..%d]", static_cast<int>(o / 8), static_cast<int>((o + n) / 8 - 1));
    for (int k = 0; k < n; k += 32) {
      const int w = std::min(32, n - k);
      const uint32_t piece = src.Bits(pos + o + k, w);
      if (k) row.value += " - ";
      AppendFormat(row.value, PieceFormat(w, shown <= 32), piece, static_cast<int32_t>(piece));
    }
    if (table) row.description = DescribeValue(table, src.Bits(pos + o, std::min(n, 32)));
    for (int k = 0; k < n; k += 8) {
      const auto byte = static_cast<uint8_t>(src.Bits(pos + o + k, std::min(8, n - k)));
      AppendFormat(row.hex, "%02X ", byte);
      row.ascii += byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
    }
    rows.push_back(std::move(row));
  }
}

}  // namespace

namespace {

// Calls `visit(entry, field, pos, rel, shown)` for every field that begins in the range, in the list's order:
// `pos` the field's absolute first bit, `rel` its offset in the range, `shown` the bits of it the range
// holds.
template <typename Visit>
void ForEachField(const CCCPacket& packet, int32_t startBit, int32_t bitCount, bool fromBlock,
                  const Visit& visit) {
  if (bitCount <= 0) return;
  const CFieldLayoutEntries built = BuildFieldLayout(packet, fromBlock);
  const auto entries = built.Entries();
  const int64_t start = startBit;
  const int64_t count = bitCount;

  // The entry for anchor h: the last in list order that starts at h or contains it.
  auto entryFor = [&](int64_t h) -> const LayoutEntry* {
    const LayoutEntry* found = nullptr;
    for (const LayoutEntry& e : entries)
      if (e.start == h || (e.start <= h && h - e.start < e.length)) found = &e;
    return found;
  };
  // The smallest entry start after h, or -1.
  auto nextStart = [&](int64_t h) -> int64_t {
    int64_t next = -1;
    for (const LayoutEntry& e : entries)
      if (e.start > h && (next < 0 || e.start < next)) next = e.start;
    return next;
  };
  // The first bit after p at which some field of some entry begins, or -1. Where no field begins the
  // range is skipped bit by bit; jumping straight to the next candidate gives the same rows in bounded time.
  auto nextCandidate = [&](int64_t p) -> int64_t {
    int64_t next = -1;
    for (const LayoutEntry& e : entries) {
      if (!e.layout) continue;
      for (const FieldRecord& f : e.layout->fields) {
        const int64_t at = static_cast<int64_t>(e.start) + f.bitOffset;
        if (at > p && (next < 0 || at < next)) next = at;
      }
    }
    return next;
  };

  int64_t rel = 0;
  while (rel < count) {
    const int64_t p = start + rel;
    int64_t h = start;
    bool emitted = false;
    for (;;) {
      const LayoutEntry* entry = entryFor(h);
      const FieldRecord* field = nullptr;
      if (entry && entry->layout) {
        const int64_t offset = p - entry->start;
        if (offset >= 0 && offset <= INT32_MAX) field = entry->layout->FieldAt(static_cast<int32_t>(offset));
      }
      if (field) {
        const int64_t shown = std::min<int64_t>(count - rel, field->bitLength);
        visit(*entry, *field, p, rel, shown);
        rel += shown;
        emitted = true;
        break;
      }
      const int64_t d = nextStart(h);
      if (d >= 0 && p >= d) {
        h = d;
        continue;
      }
      break;
    }
    if (emitted) continue;
    const int64_t next = nextCandidate(p);
    if (next < 0) break;
    rel = next - start;
  }
}

}  // namespace

std::vector<FieldRow> GetFieldRows(const CCCPacket& packet, int32_t startBit, int32_t bitCount,
                                   bool fromBlock) {
  std::vector<FieldRow> rows;
  const CFieldBitSource src = CFieldBitSource::For(packet, fromBlock);
  ForEachField(packet, startBit, bitCount, fromBlock,
               [&](const LayoutEntry& entry, const FieldRecord& field, int64_t pos, int64_t rel,
                   int64_t shown) { AppendFieldRows(rows, src, entry, field, pos, rel, shown); });
  return rows;
}

bool FieldUnitValue(const ValueTable* table, uint32_t raw, FieldQuantity& out) {
  if (!table) return false;
  for (const ValueEntry& e : table->entries) {
    if (e.mask != 0) continue;
    const std::string_view format = e.format;
    const size_t open = format.find("%d [");
    const size_t close = open == std::string_view::npos ? open : format.find(']', open);
    if (close == std::string_view::npos) continue;
    std::string_view unit = format.substr(open + 4, close - open - 4);
    // Milli-units read as the whole unit, as scripts compare them (5.0 V, not 5000 mV).
    struct Scaled {
      std::string_view from;
      const char* to;
    };
    static constexpr Scaled kScaled[] = {{"mV", "V"}, {"mA", "A"}, {"mW", "W"}, {"mWH", "Wh"}};
    double divisor = 1.0;
    out.unit = unit == "%%" ? std::string_view("%") : unit;
    for (const Scaled& s : kScaled)
      if (unit == s.from) {
        out.unit = s.to;
        divisor = 1000.0;
      }
    const auto scaled = static_cast<int32_t>(raw * static_cast<uint32_t>(e.scale));
    out.value = scaled / divisor;
    return true;
  }
  return false;
}

void VisitFieldValues(const CCCPacket& packet, int32_t startBit, int32_t bitCount, bool fromBlock,
                      const std::function<void(const FieldValue&)>& visit) {
  const CFieldBitSource src = CFieldBitSource::For(packet, fromBlock);
  std::string bytes, description;  // reused from field to field
  ForEachField(
      packet, startBit, bitCount, fromBlock,
      [&](const LayoutEntry& entry, const FieldRecord& field, int64_t pos, int64_t rel, int64_t shown) {
        FieldValue v;
        v.name = field.name;
        v.offset = static_cast<int32_t>(rel);
        v.length = static_cast<int32_t>(shown);
        const int first = static_cast<int>(std::min<int64_t>(shown, 32));
        v.raw = src.Bits(pos, first);
        const ValueTable* table = entry.TableFor(field);
        description.clear();
        AppendDescription(description, table, v.raw);
        v.description = description;
        if (shown > 32) {
          bytes.clear();
          for (int64_t k = 0; k < shown; k += 8)
            AppendHex(bytes, src.Bits(pos + k, static_cast<int>(std::min<int64_t>(8, shown - k))), 2);
          v.bytes = bytes;
        } else {
          FieldQuantity q;
          if (FieldUnitValue(table, v.raw, q)) v.quantity = q;
        }
        visit(v);
      });
}

}  // namespace qv

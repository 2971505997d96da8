#pragma once
// The rows of the field list: a bit range of a message (or of its reassembled extended block) broken into
// named fields with values and descriptions, each row holding the seven texts of the list's columns.
//
// Pure functions of the record: safe on any thread as long as the record is not being written.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/capture/capture_records.h"
#include "core/pd/field_layout.h"
#include "core/pd/layout_catalogue.h"

namespace qv {

struct FieldRow {
  std::string offset;       // "Offset [bits]", relative to the start of the range
  std::string length;       // "Length [bits]"
  std::string name;         // "Field name"
  std::string value;        // "Value"
  std::string description;  // "Description"
  std::string hex;          // "HEX"
  std::string ascii;        // "ASCII"
};

// Text of every table entry that matches `value`, joined by ", "; "" without a table or a match.
std::string DescribeValue(const ValueTable* table, uint32_t value);
// As above, appended to `out` (no allocation when `out` has room).
void AppendDescription(std::string& out, const ValueTable* table, uint32_t value);
// As above with the field's own table (the message-class placeholder describes nothing on its own).
std::string DescribeValue(const FieldRecord& field, uint32_t value);

// Rows of the fields that begin in [startBit, startBit + bitCount) of the message bytes (`fromBlock` false)
// or of the reassembled block (`fromBlock` true; an absent block reads as all ones).
std::vector<FieldRow> GetFieldRows(const CCCPacket& packet, int32_t startBit, int32_t bitCount,
                                   bool fromBlock);

// A field's value in the unit its value table prints it in, milli-units read as whole ones (a voltage of
// 100 × 50 mV is 5.0 "V"); the table's "%d [unit]" row says which.
struct FieldQuantity {
  std::string_view unit;  // lives as long as the catalogue (static)
  double value = 0;
};
// False (and `out` untouched) when the table prints no unit.
bool FieldUnitValue(const ValueTable* table, uint32_t raw, FieldQuantity& out);

// A field of a range as a number, for scripts: the same fields, names and descriptions as GetFieldRows, in
// the same order, one entry per field however wide. The texts it points to live only for the visit.
struct FieldValue {
  std::string_view name;         // the field list's name (a wide field without its byte-range suffix)
  int32_t offset = 0;            // first bit, relative to the range
  int32_t length = 0;            // bits the range holds of the field
  uint32_t raw = 0;              // the value (the first 32 bits of a wider field)
  std::string_view bytes;        // a field wider than 32 bits: its bytes as hex, else ""
  std::string_view description;  // what the table says of `raw`
  std::optional<FieldQuantity> quantity;
};
// Calls `visit` for each field of the range, in the list's order, without building a list.
void VisitFieldValues(const CCCPacket& packet, int32_t startBit, int32_t bitCount, bool fromBlock,
                      const std::function<void(const FieldValue&)>& visit);

}  // namespace qv

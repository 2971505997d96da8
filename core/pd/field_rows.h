#pragma once
// The rows of the field list: a bit range of a message (or of its reassembled extended block) broken into
// named fields with values and descriptions, each row holding the seven texts of the list's columns.
//
// Pure functions of the record: safe on any thread as long as the record is not being written.
#include <cstdint>
#include <string>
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
// As above with the field's own table (the message-class placeholder describes nothing on its own).
std::string DescribeValue(const FieldRecord& field, uint32_t value);

// Rows of the fields that begin in [startBit, startBit + bitCount) of the message bytes (`fromBlock` false)
// or of the reassembled block (`fromBlock` true; an absent block reads as all ones).
std::vector<FieldRow> GetFieldRows(const CCCPacket& packet, int32_t startBit, int32_t bitCount,
                                   bool fromBlock);

}  // namespace qv

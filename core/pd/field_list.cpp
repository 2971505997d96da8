/*
 * Supplies the field list's seven columns as one function-local static table, each pairing a title
 * and a pixel width with the FieldRow string member it shows.
 */
#include "core/pd/field_list.h"

namespace qv {

std::span<const FieldColumn> FieldColumns() {
  static const FieldColumn kColumns[] = {
      {"Offset [bits]", 50, &FieldRow::offset},
      {"Length [bits]", 50, &FieldRow::length},
      {"Field name", 200, &FieldRow::name},
      {"Value", 200, &FieldRow::value},
      {"Description", 300, &FieldRow::description},
      {"HEX", 100, &FieldRow::hex},
      {"ASCII", 100, &FieldRow::ascii},
  };
  return kColumns;
}

}  // namespace qv

#pragma once
// The columns of the field list, in order: title, default width in pixels, and which text of a FieldRow
// each shows. The detail pane and `quorvane-cli fields` both lay out their rows from it.
#include <span>
#include <string>

#include "core/pd/field_rows.h"

namespace qv {

struct FieldColumn {
  const char* title;
  int width;
  std::string FieldRow::*text;
};

std::span<const FieldColumn> FieldColumns();

}  // namespace qv

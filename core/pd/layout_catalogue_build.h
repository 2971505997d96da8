#pragma once
// Shorthands used only by the catalogue sources, so that the data reads as the object formats are usually
// written: fields from the most significant bit down, as high..low bit numbers.
#include "core/pd/layout_catalogue.h"

namespace qv::catalogue::build {

constexpr FieldRecord Field(int32_t high, int32_t low, const char* name, const ValueTable* table = nullptr) {
  return FieldRecord{low, high - low + 1, table, name};
}

constexpr const ValueTable* V(int id) { return &kValueTables[id]; }

// Exact value.
constexpr ValueEntry Is(int32_t value, const char* text) { return ValueEntry{0xFFFFFFFFu, value, text, 1}; }
// Flag bits: (value & mask) == match.
constexpr ValueEntry Flag(uint32_t mask, int32_t match, const char* text) {
  return ValueEntry{mask, match, text, 1};
}
// Every value; the format gets value × scale.
constexpr ValueEntry Always(const char* format, int32_t scale = 1) { return ValueEntry{0, 0, format, scale}; }

}  // namespace qv::catalogue::build

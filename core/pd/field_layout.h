#pragma once
// Layout entries of one message: which catalogue layout describes which bit range of the message bytes (or
// of its reassembled extended block). Built per call from the record alone, so two threads may build them for
// the same message at once; nothing is cached in the record.
#include <array>
#include <cstdint>
#include <span>

#include "core/capture/capture_records.h"
#include "core/pd/layout_catalogue.h"

namespace qv {

struct LayoutEntry {
  int32_t start = -1;                   // first bit of the entry in its source
  int32_t length = 0;                   // sum of the layout's field lengths; 0 without layout
  const FieldLayout* layout = nullptr;  // null: the bits are known but not decoded
  // Per-message table choices: a field whose table is `replaces` is described with `with` instead.
  const ValueTable* replaces = nullptr;
  const ValueTable* with = nullptr;

  const ValueTable* TableFor(const FieldRecord& field) const {
    return replaces && field.table == replaces ? with : field.table;
  }
  bool Contains(int32_t bit) const { return start <= bit && bit - start < length; }
};

class CFieldLayoutEntries {
 public:
  static constexpr int kMaxEntries = 17;

  // Appends an entry (ignored past kMaxEntries); returns it so that the caller may set a table choice.
  LayoutEntry* Add(int32_t start, const FieldLayout* layout);
  std::span<const LayoutEntry> Entries() const& { return {entries_.data(), static_cast<size_t>(count_)}; }
  // The entries live in this object: no span of a temporary.
  std::span<const LayoutEntry> Entries() const&& = delete;

 private:
  std::array<LayoutEntry, kMaxEntries> entries_{};
  int count_ = 0;
};

// The layout entries of a message: with `fromBlock` false its own bytes are described (header, extended
// header, payload objects); with `fromBlock` true its reassembled extended block is.
CFieldLayoutEntries BuildFieldLayout(const CCCPacket& packet, bool fromBlock);

// Layout of a 32-bit power data object `word`, in its source or sink form; `rev3x` picks the revision 3.x
// form of the Fixed PDO.
const FieldLayout* PowerObjectLayout(uint32_t word, bool source, bool rev3x);

}  // namespace qv

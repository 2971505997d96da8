#pragma once
// The names of record files.

namespace qv {

// The extension of a record file as this program writes it; any case is read as one.
inline constexpr char kRecordExtension[] = ".plc";

}  // namespace qv

#pragma once
// Small byte arrays that a large capture holds by the million (a message's bits and symbols). They come from
// huge-page slabs by size class rather than from the general heap: there, every fresh 4 KiB page is a fault
// of its own, and on a big file those faults cost more than the decoding that fills the arrays.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qv {

struct SmallBytesFree {
  void operator()(uint8_t* p) const noexcept;
};
using SmallBytes = std::unique_ptr<uint8_t[], SmallBytesFree>;

// `n` bytes (at least one), cleared when `zeroed`; null when the system has no memory left. Any thread.
SmallBytes NewSmallBytes(size_t n, bool zeroed = false) noexcept;

// Faults in the pages of each size class's next arrays, `times` as many as it made since the last call, so
// that the threads making them do not stop for the system to clear pages. Any thread.
void PrefaultSmallBytes(size_t times);

}  // namespace qv

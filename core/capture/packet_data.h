#pragma once
// A message's bytes as the decoder wrote them: kPacketDataSize of them, all zero until written. Only an
// unchunked extended message needs more than a few dozen, so the first kInlineBytes live in the packet and
// the first write past them moves every byte to a pooled array of the full size. A large capture holds
// millions of packets: this keeps each of them small.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace qv {

constexpr int kPacketDataSize = 268;  // room for an unchunked extended message: header, 264 bytes, CRC

class PacketData {
 public:
  // Every message but an unchunked extended one fits: header, seven data objects and the CRC take 34.
  static constexpr size_t kInlineBytes = 39;

  PacketData() noexcept { std::memset(raw_, 0, sizeof raw_); }
  PacketData(const PacketData& other);
  PacketData(PacketData&& other) noexcept;
  PacketData& operator=(const PacketData& other);
  PacketData& operator=(PacketData&& other) noexcept;
  ~PacketData() { Release(); }

  // The logical size: every index below it reads (zero where never written) and may be written.
  static constexpr size_t size() { return kPacketDataSize; }
  // How many bytes from data() on are held; the rest read as zero.
  size_t Stored() const { return Spilled() ? kPacketDataSize : kInlineBytes; }
  bool Spilled() const { return raw_[kFlag] != 0; }

  const uint8_t* data() const { return Spilled() ? Heap() : raw_; }
  uint8_t* data() { return Spilled() ? Heap() : raw_; }

  uint8_t operator[](size_t i) const {
    if (Spilled()) return i < static_cast<size_t>(kPacketDataSize) ? Heap()[i] : 0;
    return i < kInlineBytes ? raw_[i] : 0;
  }
  // Writing past the bytes held first moves them to the full-size array (std::bad_alloc without memory).
  uint8_t& operator[](size_t i) {
    if (!Spilled()) {
      if (i < kInlineBytes) return raw_[i];
      SpillOrThrow();
    }
    return Heap()[i];
  }
  // Holds all kPacketDataSize bytes from data() on; false (nothing changed) without memory. Never throws.
  bool StoreAll() noexcept;

  // The little-endian 32-bit word at byte `at`, zero past the end.
  uint32_t U32(size_t at) const {
    return static_cast<uint32_t>((*this)[at]) | (static_cast<uint32_t>((*this)[at + 1]) << 8) |
           (static_cast<uint32_t>((*this)[at + 2]) << 16) | (static_cast<uint32_t>((*this)[at + 3]) << 24);
  }
  // What the pooled array costs, for the store's memory count.
  size_t HeapBytes() const;

  // Iterators over the logical bytes: reading one past those held gives zero, writing one stores it.
  template <bool Writable>
  class Iter {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = uint8_t;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using Owner = std::conditional_t<Writable, PacketData, const PacketData>;
    using reference = std::conditional_t<Writable, uint8_t&, uint8_t>;

    Iter() = default;
    Iter(Owner* owner, difference_type i) : owner_(owner), i_(i) {}
    reference operator*() const { return (*owner_)[static_cast<size_t>(i_)]; }
    reference operator[](difference_type n) const { return (*owner_)[static_cast<size_t>(i_ + n)]; }
    Iter& operator++() { return ++i_, *this; }
    Iter operator++(int) { return Iter(owner_, i_++); }
    Iter& operator--() { return --i_, *this; }
    Iter operator--(int) { return Iter(owner_, i_--); }
    Iter& operator+=(difference_type n) { return i_ += n, *this; }
    Iter& operator-=(difference_type n) { return i_ -= n, *this; }
    Iter operator+(difference_type n) const { return Iter(owner_, i_ + n); }
    friend Iter operator+(difference_type n, const Iter& it) { return it + n; }
    Iter operator-(difference_type n) const { return Iter(owner_, i_ - n); }
    difference_type operator-(const Iter& o) const { return i_ - o.i_; }
    bool operator==(const Iter& o) const { return i_ == o.i_; }
    auto operator<=>(const Iter& o) const { return i_ <=> o.i_; }

   private:
    Owner* owner_ = nullptr;
    difference_type i_ = 0;
  };
  using iterator = Iter<true>;
  using const_iterator = Iter<false>;
  using value_type = uint8_t;

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, kPacketDataSize); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, kPacketDataSize); }

  // Equal when every logical byte is.
  bool operator==(const PacketData& other) const;

 private:
  // The inline bytes, or (flag set) the pooled array's address in the first eight.
  static constexpr size_t kFlag = kInlineBytes;
  uint8_t* Heap() const {
    uint8_t* p;
    std::memcpy(&p, raw_, sizeof p);
    return p;
  }
  void SpillOrThrow();
  void Release() noexcept;

  alignas(8) uint8_t raw_[kInlineBytes + 1];
};
static_assert(sizeof(PacketData) == 40);

}  // namespace qv

// A message's bytes: a few held in the packet, all of them once a write goes past those; to every reader
// the same zero-filled array of kPacketDataSize bytes either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/capture/capture_records.h"

namespace {

using qv::PacketData;

std::vector<uint8_t> Logical(const PacketData& d) { return std::vector<uint8_t>(d.begin(), d.end()); }

TEST(PacketData, ReadsAsOneZeroFilledArrayWhereverItsBytesLive) {
  PacketData d;
  ASSERT_EQ(Logical(d), std::vector<uint8_t>(qv::kPacketDataSize, 0));
  std::vector<uint8_t> want(qv::kPacketDataSize, 0);
  for (size_t i = 0; i < PacketData::kInlineBytes; ++i) d[i] = want[i] = static_cast<uint8_t>(i + 1);
  EXPECT_FALSE(d.Spilled());
  EXPECT_EQ(d.HeapBytes(), 0u);
  EXPECT_EQ(std::as_const(d)[qv::kPacketDataSize - 1], 0);  // a read past the bytes held moves nothing
  EXPECT_FALSE(d.Spilled());
  EXPECT_EQ(Logical(d), want);

  // The first write past the bytes held keeps the earlier ones and makes room for all.
  const uint8_t* before = d.data();
  d[PacketData::kInlineBytes] = want[PacketData::kInlineBytes] = 0xA5;
  EXPECT_TRUE(d.Spilled());
  EXPECT_NE(d.data(), before);
  EXPECT_EQ(d.Stored(), static_cast<size_t>(qv::kPacketDataSize));
  EXPECT_GT(d.HeapBytes(), 0u);
  EXPECT_EQ(Logical(d), want);
  d[qv::kPacketDataSize - 1] = want.back() = 0x5A;
  EXPECT_EQ(d.U32(qv::kPacketDataSize - 4), 0x5A000000u);
  EXPECT_EQ(d.U32(qv::kPacketDataSize - 2), 0x5A00u) << "zero past the end";

  // Copies and moves carry the logical bytes; a copy is its own.
  const PacketData copy = d;
  EXPECT_EQ(copy, d);
  EXPECT_NE(copy.data(), d.data());
  PacketData held;
  held[0] = 7;
  PacketData moved = std::move(d);
  EXPECT_EQ(Logical(moved), want);
  held = moved;
  EXPECT_EQ(Logical(held), want);
  held = PacketData();
  EXPECT_EQ(Logical(held), std::vector<uint8_t>(qv::kPacketDataSize, 0));
  EXPECT_FALSE(held.Spilled());

  // Writing through the iterators, as a bulk copy does, stores past the bytes held as well.
  PacketData bulk;
  std::fill(bulk.begin(), bulk.end(), 0xFF);
  EXPECT_EQ(Logical(bulk), std::vector<uint8_t>(qv::kPacketDataSize, 0xFF));
}

}  // namespace

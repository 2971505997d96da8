// Sort keys: the value each sortable column orders by, -1 where a column has no value.
#include <gtest/gtest.h>

#include <vector>

#include "core/capture/capture_store.h"
#include "core/pd/pd_columns.h"

namespace {

CCCPacket ExtendedMessage() {
  CCCPacket p;
  p.type = qv::kTypeSopPrime;
  p.preambleFound = true;
  p.crcOk = true;
  // EPR_Source_Capabilities, revision 3.0, 2 objects, MessageID 5, cable plug; chunked, chunk 1, size 40.
  const uint16_t header = 17 | (2 << 6) | (1 << 8) | (5 << 9) | (2 << 12) | 0x8000;
  const uint16_t ext = 0x8000 | (1 << 11) | 40;
  p.data[0] = header & 0xFF;
  p.data[1] = header >> 8;
  p.data[2] = ext & 0xFF;
  p.data[3] = ext >> 8;
  p.byteCount = 10;
  p.receivedCrc = 0xFEDCBA98;
  p.index = 4;
  p.time = 123456789;
  p.idleTime = static_cast<uint64_t>(int64_t{-20});
  p.durationTicks = 480;
  p.tickDivider = 12;
  p.ccLine = 1;
  p.edgeCount = 300;
  p.preambleLength = 63;
  p.unitInterval = 3.25f;
  p.hasVbus = true;
  p.vbusMv = 20000;
  p.vbusMa = -1500;
  p.cc1Mv = 1100;
  p.cc1Ma = 3;
  p.cc2Mv = -4;
  p.cc2Ma = -5;
  return p;
}

TEST(SortKeys, EveryColumn) {
  const CCCPacket p = ExtendedMessage();
  const uint16_t header = static_cast<uint16_t>(p.data[0] | (p.data[1] << 8));
  const int64_t expected[qv::kColumnCount] = {
      4,
      123456789,
      123456789,
      120,
      20000,
      -1500,
      1,
      2,  //
      1,
      0,
      1,
      17,
      5,
      2,
      2,
      1,  //
      0x8000 | (1 << 11) | 40,
      1,
      1,
      0,
      40,  //
      -1,
      10,
      header,
      -1,
      -1,
      0xFEDCBA98,
      300,  //
      1100,
      3,
      -4,
      -5,
      -1,
      63,
      3250,
      -1,
      -1,
      -30000000,
      0,
  };
  // idle time is the signed gap, stored unsigned
  for (int id = 0; id < qv::kColumnCount; ++id) {
    const int64_t want = id == qv::kColIdleTime ? -20 : expected[id];
    EXPECT_EQ(qv::GetColumnSortKey(p, id), want) << "column " << id;
  }
  EXPECT_EQ(qv::GetColumnSortKey(p, qv::kColumnCount), -1);
  EXPECT_EQ(qv::GetColumnSortKey(p, -3), -1);
}

TEST(SortKeys, GatesGiveMinusOne) {
  CCCPacket p = ExtendedMessage();
  p.crcOk = false;
  for (int id : {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 23}) {
    EXPECT_EQ(qv::GetColumnSortKey(p, id), -1) << "column " << id;
  }
  EXPECT_EQ(qv::GetColumnSortKey(p, qv::kColCrc), 0xFEDCBA98);  // not gated
  p.crcOk = true;
  p.preambleFound = false;
  EXPECT_EQ(qv::GetColumnSortKey(p, qv::kColPreambleLength), -1);
  EXPECT_EQ(qv::GetColumnSortKey(p, qv::kColUnitInterval), -1);
  // Revision 2.0: no extended bit, no extended fields; SOP has no cable plug key.
  p.preambleFound = true;
  p.type = qv::kTypeSop;
  p.data[0] = static_cast<uint8_t>((p.data[0] & 0x3F) | (1 << 6));
  for (int id : {10, 15, 16, 17, 18, 19, 20}) EXPECT_EQ(qv::GetColumnSortKey(p, id), -1) << "column " << id;
  // Without a snapshot the readings sort as 0.
  p.hasVbus = false;
  EXPECT_EQ(qv::GetColumnSortKey(p, qv::kColVbusPower), 0);
}

}  // namespace

namespace {

TEST(SortKeys, WhichColumnsSortByKey) {
  // The list orders these by their key and every other column by its text.
  const std::vector<int> byKey = {0, 1, 2, 3, 4, 5, 6, 7, 12, 14, 15, 22, 23, 26, 27, 28, 29, 30, 31, 37, 38};
  std::vector<int> got;
  for (int id = 0; id < qv::kColumnCount; ++id)
    if (qv::SortsByKey(id)) got.push_back(id);
  EXPECT_EQ(got, byKey);
  EXPECT_FALSE(qv::SortsByKey(-1));
  EXPECT_FALSE(qv::SortsByKey(qv::kColumnCount));
}

TEST(ReadingColumns, TheVbusAndCcColumns) {
  std::vector<int> got;
  for (int id = 0; id < qv::kColumnCount; ++id)
    if (qv::IsReadingColumn(id)) got.push_back(id);
  EXPECT_EQ(got, (std::vector<int>{4, 5, 28, 29, 30, 31, 37}));
}

}  // namespace

// Idle time: the gap from the end of the previous message in the store, every message counted.
#include <gtest/gtest.h>

#include "core/capture/capture_store.h"
#include "core/pd/idle_time.h"
#include "core/pd/pd_columns.h"
#include "core/pd/pd_format.h"

namespace {

std::unique_ptr<CCCPacket> At(uint64_t time, int durationTicks, int tickDivider = 20) {
  auto p = std::make_unique<CCCPacket>();
  p->time = time;
  p->durationTicks = durationTicks;
  p->tickDivider = tickDivider;
  return p;
}

TEST(IdleTime, GapsOverTheWholeStoreFromTheOrigin) {
  CCaptureStore store;
  store.SetTimeOrigin(1000, false);
  store.InsertPacket(At(3000, 480));   // 200 µs long
  store.InsertPacket(At(3100, 4799));  // starts inside the first: negative gap; 1999 µs (truncated)
  store.InsertPacket(At(7000, 0));
  qv::FillIdleTimes(store);
  EXPECT_EQ(static_cast<int64_t>(store.Packets()[0]->idleTime), 2000);  // from the origin
  EXPECT_EQ(static_cast<int64_t>(store.Packets()[1]->idleTime), -100);
  EXPECT_EQ(static_cast<int64_t>(store.Packets()[2]->idleTime), 7000 - 1000 - (2100 + 1999));
  EXPECT_EQ(qv::GetColumnText(*store.Packets()[1], qv::kColIdleTime, false), "- 0s   0ms 100us");
  EXPECT_EQ(qv::GetColumnSortKey(*store.Packets()[1], qv::kColIdleTime), -100);

  // A later origin shifts only the first gap; the tracker gives the same as the whole-store fill.
  store.SetTimeOrigin(2500, false);
  qv::FillIdleTimes(store);
  EXPECT_EQ(static_cast<int64_t>(store.Packets()[0]->idleTime), 500);
  qv::CIdleTimeTracker tracker(2500);
  CCCPacket copy;
  copy.time = 3000;
  copy.durationTicks = 480;
  copy.tickDivider = 20;
  tracker.Apply(copy);
  EXPECT_EQ(copy.idleTime, 500u);
  EXPECT_EQ(tracker.PreviousEnd(), 700);
}

TEST(PacketDuration, ThirtyTwoBitArithmetic) {
  CCCPacket p;
  p.durationTicks = 1850;
  p.tickDivider = 20;
  EXPECT_EQ(qv::PacketDurationUs(p), 770);
  // A product past 32 bits wraps as 32-bit arithmetic does, without undefined behaviour.
  p.durationTicks = 0x10000;
  p.tickDivider = 0x10000 + 48;
  EXPECT_EQ(qv::PacketDurationUs(p), static_cast<int32_t>(0x10000u * 48u) / 48);
}

}  // namespace

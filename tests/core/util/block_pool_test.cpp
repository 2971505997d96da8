// The block pool: blocks made on one thread and freed on another come back for reuse once those threads end,
// also those freed while a thread is ending, and no block is handed out twice while it is in use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "core/util/huge_pages.h"

namespace {

// Frees its blocks when the thread that holds it ends: made before the thread's first use of the pool, it is
// destroyed after the pool's own per-thread state.
struct FreeAtThreadEnd {
  qv::CBlockPool* pool = nullptr;
  std::vector<void*> blocks;
  ~FreeAtThreadEnd() {
    for (void* p : blocks) pool->Free(p);
  }
};
thread_local FreeAtThreadEnd tFreeAtEnd;

TEST(BlockPool, BlocksFreedOnOtherThreadsAreReusedAfterTheyEnd) {
  qv::CBlockPool pool(48);
  constexpr size_t kBlocks = 1000;
  constexpr int kRounds = 40;
  std::set<void*> seen;
  int overwritten = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<void*> blocks;
    std::thread maker([&] {
      for (size_t i = 0; i < kBlocks; ++i) {
        void* p = pool.Allocate();
        ASSERT_NE(p, nullptr);
        const size_t tag = i * 7919 + static_cast<size_t>(round);
        std::memcpy(p, &tag, sizeof tag);
        std::memset(static_cast<char*>(p) + sizeof tag, static_cast<int>(i & 0xFF), 48 - sizeof tag);
        blocks.push_back(p);
      }
    });
    maker.join();
    for (size_t i = 0; i < blocks.size(); ++i) {
      size_t tag = 0;
      std::memcpy(&tag, blocks[i], sizeof tag);
      if (tag != i * 7919 + static_cast<size_t>(round) ||
          static_cast<unsigned char*>(blocks[i])[47] != static_cast<unsigned char>(i & 0xFF))
        ++overwritten;
      seen.insert(blocks[i]);
    }
    std::thread freer([&] {
      (void)tFreeAtEnd;  // made before this thread touches the pool
      constexpr size_t kAtEnd = 200;
      for (size_t i = kAtEnd; i < blocks.size(); ++i) pool.Free(blocks[i]);
      tFreeAtEnd.pool = &pool;
      tFreeAtEnd.blocks.assign(blocks.begin(), blocks.begin() + kAtEnd);
    });
    freer.join();
  }
  EXPECT_EQ(overwritten, 0);
  // Blocks stranded in ended threads would make each round carve fresh ones.
  EXPECT_LT(seen.size(), kBlocks + kBlocks / 2);
}

TEST(BlockPool, ThreadsThatEndGiveBackTheBlocksTheyHeldUnused) {
  // Each thread makes one block and ends: the next takes its block from what the last one gave back, so all
  // of them lie within a few blocks' stretch rather than a fresh stretch each.
  qv::CBlockPool pool(48);
  constexpr int kThreads = 200;
  std::vector<void*> blocks;
  for (int t = 0; t < kThreads; ++t) std::thread([&] { blocks.push_back(pool.Allocate()); }).join();
  const auto [lo, hi] = std::minmax_element(blocks.begin(), blocks.end(), [](void* a, void* b) {
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
  });
  ASSERT_NE(*lo, nullptr);
  EXPECT_LT(reinterpret_cast<uintptr_t>(*hi) - reinterpret_cast<uintptr_t>(*lo), uintptr_t{64} << 10);
  for (void* p : blocks) pool.Free(p);
}

TEST(BlockPool, ThreadsTradingBlocksNeverShareOne) {
  // Every thread makes blocks into a shared bin and frees blocks from it, mostly ones another thread made;
  // a block handed out twice shows as bytes another user wrote.
  qv::CBlockPool pool(64);
  constexpr int kThreads = 4, kBlocks = 20000;
  std::mutex binLock;
  std::vector<std::pair<void*, unsigned char>> bin;
  std::vector<int> bad(kThreads, 0);
  auto holds = [](void* p, unsigned char tag) {
    for (size_t i = 0; i < 64; ++i)
      if (static_cast<unsigned char*>(p)[i] != tag) return false;
    return true;
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kBlocks; ++i) {
        void* p = pool.Allocate();
        ASSERT_NE(p, nullptr);
        const auto tag = static_cast<unsigned char>(t * 61 + i);
        std::memset(p, tag, 64);
        std::pair<void*, unsigned char> taken{nullptr, 0};
        {
          std::lock_guard<std::mutex> guard(binLock);
          bin.emplace_back(p, tag);
          if (bin.size() > 256) {
            const size_t k = static_cast<size_t>(i * 31) % bin.size();
            taken = bin[k];
            bin[k] = bin.back();
            bin.pop_back();
          }
        }
        if (taken.first) {
          if (!holds(taken.first, taken.second)) ++bad[static_cast<size_t>(t)];
          pool.Free(taken.first);
        }
      }
    });
  for (std::thread& th : threads) th.join();
  for (auto [p, tag] : bin) {
    EXPECT_TRUE(holds(p, tag));
    pool.Free(p);
  }
  for (int b : bad) EXPECT_EQ(b, 0);
}

}  // namespace

// Small byte arrays: every size holds its bytes apart from its neighbours', a cleared one reads zero even
// where a freed array of its class lay before, and arrays made and freed on several threads at once stay
// whole.
#include "core/util/small_bytes.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

void Fill(uint8_t* p, size_t n, uint8_t seed) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(seed + i);
}
bool Holds(const uint8_t* p, size_t n, uint8_t seed) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != static_cast<uint8_t>(seed + i)) return false;
  return true;
}

TEST(SmallBytes, EverySizeKeepsItsOwnBytes) {
  // Around each class boundary, the largest pooled size and the heap beyond it.
  std::vector<size_t> sizes = {0, 1, 7, 8, 9, 23, 24, 25, 2039, 2040, 2041, 5000, 100000};
  std::vector<qv::SmallBytes> arrays;
  for (size_t i = 0; i < sizes.size(); ++i) {
    arrays.push_back(qv::NewSmallBytes(sizes[i]));
    ASSERT_TRUE(arrays.back());
    Fill(arrays.back().get(), sizes[i], static_cast<uint8_t>(i * 37));
  }
  for (size_t i = 0; i < sizes.size(); ++i)
    EXPECT_TRUE(Holds(arrays[i].get(), sizes[i], static_cast<uint8_t>(i * 37))) << sizes[i];
}

TEST(SmallBytes, AClearedArrayReadsZeroWhereAFreedOneLay) {
  for (size_t n : {40u, 3000u}) {
    {
      qv::SmallBytes old = qv::NewSmallBytes(n);
      Fill(old.get(), n, 0xA5);
    }
    qv::SmallBytes fresh = qv::NewSmallBytes(n, true);
    ASSERT_TRUE(fresh);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(fresh[i], 0) << n << " at " << i;
  }
}

TEST(SmallBytes, ThreadsMakeAndFreeAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> bad(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &bad] {
      std::vector<qv::SmallBytes> mine;
      for (int i = 0; i < 20000; ++i) {
        const size_t n = static_cast<size_t>(1 + (i * 7 + t) % 300);
        mine.push_back(qv::NewSmallBytes(n));
        Fill(mine.back().get(), n, static_cast<uint8_t>(t + i));
        if (i % 3 == 0) mine[static_cast<size_t>(i / 2)].reset();
      }
      for (int i = 0; i < 20000; ++i) {
        const size_t n = static_cast<size_t>(1 + (i * 7 + t) % 300);
        if (mine[static_cast<size_t>(i)] &&
            !Holds(mine[static_cast<size_t>(i)].get(), n, static_cast<uint8_t>(t + i)))
          ++bad[static_cast<size_t>(t)];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int b : bad) EXPECT_EQ(b, 0);
}

}  // namespace

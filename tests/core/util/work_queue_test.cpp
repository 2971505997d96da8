// The helper queue runs tasks in posting order, lets the poster wait for one, and survives a failing task.
#include "core/util/work_queue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

TEST(WorkQueue, RunsInOrderAndWaitsForATicket) {
  for (bool threaded : {true, false}) {
    std::vector<int> order;
    {
      qv::CWorkQueue queue(threaded);
      uint64_t last = 0;
      for (int i = 0; i < 100; ++i) last = queue.Post([&order, i] { order.push_back(i); });
      queue.WaitFor(last);
      ASSERT_EQ(order.size(), 100u) << threaded;
      for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
      // A failing task does not stop the ones after it; the queue runs what is left before it stops.
      queue.Post([] {
        if (true) throw std::runtime_error("task failed");
      });
      for (int i = 0; i < 10; ++i) queue.Post([&order] { order.push_back(-1); });
    }
    EXPECT_EQ(order.size(), 110u) << threaded;
  }
}

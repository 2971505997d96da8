#pragma once
// One helper thread running posted tasks in order. The poster waits for a task by its ticket; results
// written by a task are visible to the poster once WaitFor(ticket) returns.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qv {

class CWorkQueue {
 public:
  // `useThread` false (or no thread to be had) runs every task inside Post.
  explicit CWorkQueue(bool useThread = std::thread::hardware_concurrency() > 1);
  ~CWorkQueue();  // runs what is queued, then stops
  CWorkQueue(const CWorkQueue&) = delete;
  CWorkQueue& operator=(const CWorkQueue&) = delete;

  uint64_t Post(std::function<void()> task);
  void WaitFor(uint64_t ticket);
  bool Threaded() const { return thread.joinable(); }

 private:
  void Run();

  std::mutex lock;
  std::condition_variable posted, finished;
  std::deque<std::function<void()>> tasks;  // guarded
  uint64_t postedCount = 0;                 // guarded
  uint64_t doneCount = 0;                   // guarded
  bool stopping = false;                    // guarded
  std::thread thread;
};

}  // namespace qv

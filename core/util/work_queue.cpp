#include "core/util/work_queue.h"

#include <system_error>

#include "core/util/thread_start.h"

namespace qv {

bool (*gRefuseThreadStart)() = nullptr;

namespace {

void RunOne(const std::function<void()>& task) {
  try {
    task();
  } catch (...) {
    // A task that fails (out of memory) must not take the thread, or every later waiter, with it.
  }
}

}  // namespace

CWorkQueue::CWorkQueue(bool useThread) {
  if (!useThread) return;
  try {
    thread = StartThread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread: tasks run where they are posted.
  }
}

CWorkQueue::~CWorkQueue() {
  if (!thread.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(lock);
    stopping = true;
  }
  posted.notify_one();
  thread.join();
}

uint64_t CWorkQueue::Post(std::function<void()> task) {
  if (!thread.joinable()) {
    RunOne(task);
    std::lock_guard<std::mutex> guard(lock);
    doneCount = ++postedCount;
    return postedCount;
  }
  uint64_t ticket;
  {
    std::lock_guard<std::mutex> guard(lock);
    tasks.push_back(std::move(task));
    ticket = ++postedCount;
  }
  posted.notify_one();
  return ticket;
}

void CWorkQueue::WaitFor(uint64_t ticket) {
  std::unique_lock<std::mutex> guard(lock);
  finished.wait(guard, [&] { return doneCount >= ticket; });
}

void CWorkQueue::Run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> guard(lock);
      posted.wait(guard, [this] { return stopping || !tasks.empty(); });
      if (tasks.empty()) return;  // stopping, and everything posted has run
      task = std::move(tasks.front());
      tasks.pop_front();
    }
    RunOne(task);
    {
      std::lock_guard<std::mutex> guard(lock);
      ++doneCount;
    }
    finished.notify_all();
  }
}

}  // namespace qv

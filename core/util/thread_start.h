#pragma once
// Starting a thread can fail (a process at its thread limit, no memory for a stack): std::system_error, which
// every caller turns into its own failure. Tests make starts fail through gRefuseThreadStart, null in the
// programs.
#include <system_error>
#include <thread>
#include <utility>

namespace qv {

extern bool (*gRefuseThreadStart)();

template <class F>
std::thread StartThread(F&& f) {
  if (gRefuseThreadStart != nullptr && gRefuseThreadStart())
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  return std::thread(std::forward<F>(f));
}

}  // namespace qv

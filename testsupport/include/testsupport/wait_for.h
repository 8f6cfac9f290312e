// Waiting in tests for something another process or thread does: a label
// image written, a server listening, a job ended.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace tessel::testing {

// True as soon as `done` says so; false when `limit` passes first.
inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace tessel::testing

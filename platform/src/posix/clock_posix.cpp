/*
 * Supplies one process-wide Clock on the monotonic clock, so its milliseconds measure intervals,
 * not the time of day.
 */
#include <time.h>

#include <cerrno>

#include "platform/clock.h"

namespace tessel::platform {
namespace {

class SystemClock final : public Clock {
 public:
  std::int64_t nowMs() override {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
  }
  void sleepMs(int ms) override {
    if (ms <= 0) return;
    // After a signal, nanosleep resumes with the time left; any other failure ends the sleep
    // early.
    timespec want{ms / 1000, static_cast<long>(ms % 1000) * 1000000L}, left{};
    while (::nanosleep(&want, &left) != 0 && errno == EINTR) want = left;
  }
};

}  // namespace

Clock& systemClock() {
  static SystemClock clock;
  return clock;
}

}  // namespace tessel::platform

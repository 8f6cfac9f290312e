// A monotonic millisecond clock and sleep. Deadline logic takes a Clock so
// that tests can drive it with a manual one and run without waiting.
#pragma once

#include <cstdint>

namespace tessel::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary fixed point; never goes back.
  virtual std::int64_t nowMs() = 0;
  // Blocks the caller for `ms` milliseconds (nothing for 0 or less).
  virtual void sleepMs(int ms) = 0;
};

// The machine's monotonic clock.
Clock& systemClock();

// A clock that only moves when told to: sleeping advances it at once.
class ManualClock : public Clock {
 public:
  explicit ManualClock(std::int64_t startMs = 1000) : now_(startMs) {}
  std::int64_t nowMs() override { return now_; }
  void sleepMs(int ms) override {
    if (ms > 0) now_ += ms;
    slept_ += ms > 0 ? ms : 0;
  }
  void advance(std::int64_t ms) { now_ += ms; }
  std::int64_t sleptMs() const { return slept_; }

 private:
  std::int64_t now_;
  std::int64_t slept_ = 0;
};

}  // namespace tessel::platform

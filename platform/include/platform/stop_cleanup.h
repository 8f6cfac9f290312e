// Tidying up that must happen even when the program is interrupted or
// terminated from outside (SIGINT, SIGTERM, SIGHUP): for example pointing a
// printer back at its own port. While at least one cleanup is registered, a
// stop signal runs every registered cleanup once on a watcher thread (not in
// the signal handler, so cleanups may use files and locks), and then the
// signal has the effect it had before: the default ends the process, a
// handler of the program's own is called. A signal the program ignores when
// the first cleanup is registered stays ignored and runs no cleanup.
#pragma once

#include <functional>
#include <memory>

namespace tessel::platform {

class StopCleanup {
 public:
  // Registers `action` until the returned handle is destroyed.
  static std::unique_ptr<StopCleanup> add(std::function<void()> action);
  ~StopCleanup();
  StopCleanup(const StopCleanup&) = delete;
  StopCleanup& operator=(const StopCleanup&) = delete;

 private:
  explicit StopCleanup(unsigned id) : id_(id) {}
  unsigned id_;
};

}  // namespace tessel::platform

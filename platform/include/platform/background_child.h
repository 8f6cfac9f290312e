// A child program that runs beside its parent (a server a test or demo
// starts): started from an argument vector, asked to end with a termination
// request, and waited for. Destroying it ends the child.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tessel::platform {

class BackgroundChild {
 public:
  // Starts argv[0] (a path) with its arguments; standard input is empty and
  // the output goes nowhere when `discardOutput`. Nothing, with `error`,
  // when it cannot be started.
  static std::unique_ptr<BackgroundChild> start(const std::vector<std::string>& argv, bool discardOutput,
                                                std::string* error = nullptr);
  ~BackgroundChild();
  BackgroundChild(const BackgroundChild&) = delete;
  BackgroundChild& operator=(const BackgroundChild&) = delete;

  bool running();
  // Asks the child to end and waits up to `waitMs` for it; then ends it at
  // once. True when it ended on the request.
  bool stop(int waitMs = 5000);
  // Ends the child at once, as a crash would.
  void kill();

 private:
  explicit BackgroundChild(int pid) : pid_(pid) {}
  int pid_;
  bool reaped_ = false;
};

}  // namespace tessel::platform

// Child programs started from an argument vector (never through a shell, so
// paths with blanks stay one argument), waited for until they end.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tessel::platform {

struct ChildOptions {
  // Standard output and error go nowhere (a program started without a
  // console); otherwise the child shares ours. Standard input is always empty.
  bool discardOutput = false;
  // Called between polls while the child runs, so that a view can repaint.
  // Without it the wait simply blocks.
  std::function<void()> idle;
  std::chrono::milliseconds pollInterval{20};
};

struct ChildResult {
  bool started = false;
  bool exited = false;  // ended on its own rather than by a signal
  int exitCode = -1;
  int signal = 0;
  std::string error;    // why it could not be started

  bool succeeded() const { return started && exited && exitCode == 0; }
};

// Starts argv[0] (a path; no search of PATH) with the arguments that follow,
// inheriting no open files beyond the three standard ones, and waits for it.
ChildResult runChild(const std::vector<std::string>& argv, const ChildOptions& options = {});

// The full path of the running program's file.
std::filesystem::path currentProgramPath();

}  // namespace tessel::platform

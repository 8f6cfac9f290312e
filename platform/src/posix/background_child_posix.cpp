/*
 * Starts a program in the background with posix_spawn and lets its owner poll, stop or kill it.
 * The object holds the child's pid and whether it has been reaped, and destroying the object stops
 * the child. The child reads /dev/null as standard input, optionally writes its output and errors
 * there too, and inherits no descriptor above 2.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/background_child.h"

extern char** environ;

namespace tessel::platform {

std::unique_ptr<BackgroundChild> BackgroundChild::start(const std::vector<std::string>& argv, bool discardOutput,
                                                        std::string* error) {
  if (argv.empty() || argv[0].empty()) {
    if (error) *error = "no program to start";
    return nullptr;
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (discardOutput) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Standard error is made a copy of the /dev/null standard output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  // argv[0] is used as the path itself, with no PATH search; rc is the error number, not errno.
  const int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (error) *error = "cannot start " + argv[0] + ": " + std::strerror(rc);
    return nullptr;
  }
  return std::unique_ptr<BackgroundChild>(new BackgroundChild(pid));
}

BackgroundChild::~BackgroundChild() { stop(); }

bool BackgroundChild::running() {
  // Once reaped, the pid is never waited on again, since it may by then belong to another process.
  if (reaped_) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

// Sends SIGTERM and polls every 20 ms until waitMs has passed, then kills the child and returns
// false. It returns true if the child had already ended.
bool BackgroundChild::stop(int waitMs) {
  if (!running()) return true;
  ::kill(pid_, SIGTERM);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (std::chrono::steady_clock::now() < end) {
    if (!running()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill();
  return false;
}

void BackgroundChild::kill() {
  if (!running()) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  reaped_ = true;
}

}  // namespace tessel::platform

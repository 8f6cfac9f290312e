/*
 * Runs a program to its end and reports how it ended. runChild spawns it with /dev/null as
 * standard input and optionally as output, then waits for it. With an idle callback it polls,
 * calling the callback and sleeping pollInterval between polls; without one it blocks. Spawn
 * failures also set the thread's last error code. currentProgramPath reads the running program's
 * path from /proc.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/child_process.h"
#include "platform/last_error.h"

extern char** environ;

namespace fs = std::filesystem;

namespace tessel::platform {
namespace {

// Owns the file actions and attributes of one spawn.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  SpawnSetup() { posix_spawn_file_actions_init(&actions); }
  ~SpawnSetup() { posix_spawn_file_actions_destroy(&actions); }
};

// An exit sets exited and the code; a killing signal sets only signal.
void record(ChildResult& result, int status) {
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
}

}  // namespace

ChildResult runChild(const std::vector<std::string>& argv, const ChildOptions& options) {
  ChildResult result;
  if (argv.empty() || argv[0].empty()) {
    result.error = "no program to start";
    setLastError(kErrorInvalidParameter);
    return result;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.discardOutput) {
    posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, 1, 2);
  }
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);  // no inherited handles

  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, argv[0].c_str(), &setup.actions, nullptr, args.data(), environ);
  if (rc != 0) {
    result.error = "cannot start " + argv[0] + ": " + std::strerror(rc);
    // ENOENT maps to file not found; any other spawn failure maps to access denied.
    setLastError(rc == ENOENT ? kErrorFileNotFound : kErrorAccessDenied);
    return result;
  }
  result.started = true;

  int status = 0;
  for (;;) {
    // With idle set, WNOHANG returns 0 while the child runs; without it, the loop only repeats on
    // EINTR.
    const pid_t w = ::waitpid(pid, &status, options.idle ? WNOHANG : 0);
    if (w == pid) break;
    if (w < 0) {
      if (errno == EINTR) continue;
      // Here started stays true but no exit status is recorded.
      result.error = "cannot wait for " + argv[0] + ": " + std::strerror(errno);
      return result;
    }
    options.idle();
    std::this_thread::sleep_for(options.pollInterval);
  }
  record(result, status);
  return result;
}

fs::path currentProgramPath() {
  std::error_code ec;
  // Gives an empty path when the link cannot be read, as where /proc is absent.
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : p;
}

}  // namespace tessel::platform

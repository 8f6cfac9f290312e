/*
 * Runs registered cleanup actions when the process gets SIGINT, SIGTERM or SIGHUP, then passes the
 * signal to the handler that was installed before. The signal handler only writes the signal
 * number to a pipe. A detached thread reads it, takes the whole registry under the lock and runs
 * the actions outside signal context. Watching starts once, on the first add, and each StopCleanup
 * removes its action when it is destroyed.
 */
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <thread>

#include "platform/stop_cleanup.h"

namespace tessel::platform {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

int g_pipe[2] = {-1, -1};

std::mutex& registryLock() {
  static std::mutex m;
  return m;
}
std::map<unsigned, std::function<void()>>& registry() {
  static std::map<unsigned, std::function<void()>> r;
  return r;
}
// Indexed like kSignals; the entry of a signal that was left ignored keeps SIG_IGN, so passOn does
// nothing for it.
struct sigaction g_previous[3];
unsigned g_nextId = 1;

extern "C" void onStop(int signo) {
  // Only an async-signal-safe write happens here, and errno is restored so the interrupted code
  // sees it unchanged.
  const int saved = errno;
  const unsigned char b = static_cast<unsigned char>(signo);
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &b, 1);
  errno = saved;
}

void passOn(int signo) {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    if (kSignals[i] != signo) continue;
    const struct sigaction& before = g_previous[i];
    if (before.sa_handler == SIG_IGN) return;
    // For the default action, the old disposition is reinstalled and the signal raised again, so
    // the process ends as it would have without these handlers.
    if (before.sa_handler == SIG_DFL) {
      ::sigaction(signo, &before, nullptr);
      ::raise(signo);
      return;
    }
    if (before.sa_flags & SA_SIGINFO) {
      siginfo_t info{};
      info.si_signo = signo;
      before.sa_sigaction(signo, &info, nullptr);
    } else {
      before.sa_handler(signo);
    }
  }
}

void watch() {
  for (;;) {
    unsigned char signo = 0;
    const ssize_t n = ::read(g_pipe[0], &signo, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    std::map<unsigned, std::function<void()>> actions;
    {
      std::lock_guard lock(registryLock());
      actions.swap(registry());  // each runs once
    }
    for (auto& [id, action] : actions) {
      try {
        action();
      } catch (...) {
      }
    }
    passOn(signo);
  }
}

bool startWatching() {
  if (::pipe2(g_pipe, O_CLOEXEC) != 0) return false;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    // A signal the program ignores (SIGHUP under nohup) stops nothing, so
    // it runs no cleanups either: it is left ignored.
    if (::sigaction(kSignals[i], nullptr, &g_previous[i]) == 0 && g_previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = onStop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(kSignals[i], &sa, &g_previous[i]);
  }
  std::thread(watch).detach();
  return true;
}

}  // namespace

std::unique_ptr<StopCleanup> StopCleanup::add(std::function<void()> action) {
  static const bool watching = startWatching();
  (void)watching;
  std::lock_guard lock(registryLock());
  const unsigned id = g_nextId++;
  registry().emplace(id, std::move(action));
  return std::unique_ptr<StopCleanup>(new StopCleanup(id));
}

StopCleanup::~StopCleanup() {
  std::lock_guard lock(registryLock());
  registry().erase(id_);
}

}  // namespace tessel::platform

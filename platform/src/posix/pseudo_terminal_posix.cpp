/*
 * Opens a raw-mode pseudo-terminal pair and moves bytes over its master side with reads and writes
 * bounded by a deadline. The master is switched to non-blocking, so each transfer loops on read or
 * write and falls back to poll until the deadline passes. The descriptor opened on the slave side
 * is handed to the object together with the master and the slave's device name. The destructor
 * closes keepAlive_ and the master.
 */
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/pseudo_terminal.h"

namespace tessel::platform {
namespace {

using Clock = std::chrono::steady_clock;

bool fail(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
  return false;
}

// Milliseconds until the deadline, clamped to zero once it has passed, so poll returns at once
// instead of getting a negative value, which would mean no limit.
int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on fd; false on time-out. EINTR restarts the wait.
bool waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, remainingMs(deadline));
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace

std::unique_ptr<PseudoTerminal> PseudoTerminal::open(std::string* error) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return fail(error, "cannot open a pseudo-terminal"), nullptr;
  char name[128];
  // ptsname_r writes the slave device path into name; if any of the three steps fails, the master
  // is closed before returning.
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
    fail(error, "cannot prepare the pseudo-terminal");
    ::close(master);
    return nullptr;
  }
  const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    fail(error, std::string("cannot open ") + name);
    ::close(master);
    return nullptr;
  }
  // Raw mode with reads that return as soon as one byte is there; if tcgetattr fails, the terminal
  // keeps its settings.
  termios t{};
  if (::tcgetattr(slave, &t) == 0) {
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(slave, TCSANOW, &t);
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  return std::unique_ptr<PseudoTerminal>(new PseudoTerminal(master, slave, name));
}

PseudoTerminal::~PseudoTerminal() {
  ::close(keepAlive_);
  ::close(master_);
}

// Returns the first batch of bytes that becomes available, at most buffer.size(); gives a default
// Transfer on time-out and ok false on a read error other than EINTR or EAGAIN.
PseudoTerminal::Transfer PseudoTerminal::read(std::span<std::uint8_t> buffer, int timeoutMs) {
  if (buffer.empty()) return {};
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const ssize_t n = ::read(master_, buffer.data(), buffer.size());
    if (n > 0) return {static_cast<std::size_t>(n), true};
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return {0, false};
    // EAGAIN or end of file leads to a wait for readability; with timeoutMs 0 the deadline has
    // already passed, so only one attempt is made.
    if (Clock::now() >= deadline || !waitFor(master_, POLLIN, deadline)) return {};
  }
}

// Keeps writing until all bytes are out or the deadline passes; a time-out still reports ok with
// the partial count, while a hard error reports the count so far and false.
PseudoTerminal::Transfer PseudoTerminal::write(std::span<const std::uint8_t> bytes, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return {done, false};
    if (Clock::now() >= deadline || !waitFor(master_, POLLOUT, deadline)) break;
  }
  return {done, true};
}

}  // namespace tessel::platform

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/last_error.h"
#include "platform/serial_port.h"

namespace tessel::platform {
namespace {

using Clock = std::chrono::steady_clock;

bool fail(std::string* error, const std::string& what, int err) {
  if (error) *error = what + ": " + std::strerror(err);
  setLastError(err == ENOENT ? kErrorFileNotFound
               : err == EBUSY || err == EWOULDBLOCK || err == EACCES ? kErrorAccessDenied
                                                                      : kErrorInvalidHandle);
  return false;
}

speed_t speedOf(unsigned baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return 0;
  }
}

// "n,8,1" at `baud`, raw, no modem control, no software or hardware flow control.
bool configure(int fd, unsigned baud, std::string* error, const std::string& device) {
  const speed_t speed = speedOf(baud);
  if (speed == 0) return fail(error, "unsupported baud rate " + std::to_string(baud) + " for " + device, EINVAL);
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return fail(error, "cannot read the settings of " + device, errno);
  ::cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE | CRTSCTS);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) return fail(error, "cannot apply the settings of " + device, errno);
  return true;
}

int msUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events`; -1 in `timeoutMs` waits without limit. False on time-out.
bool waitFor(int fd, short events, int timeoutMs) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    if (r > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
    if (r == 0 || errno != EINTR) return false;
  }
}

}  // namespace

std::unique_ptr<SerialPort> SerialPort::open(const std::filesystem::path& device, unsigned baud, std::string* error) {
  const std::string name = device.string();
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(error, "cannot open the port " + name, errno), nullptr;
  auto close = [fd](std::unique_ptr<SerialPort> r = nullptr) {
    ::close(fd);
    return r;
  };
  if (!::isatty(fd)) return fail(error, "the port " + name + " is not a serial line", ENOTTY), close();
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(error, "the port " + name + " is in use", errno), close();
  if (!configure(fd, baud, error, name)) return close();
  ::tcflush(fd, TCIOFLUSH);
  setLastError(kErrorSuccess);
  return std::unique_ptr<SerialPort>(new SerialPort(fd, device, baud));
}

SerialPort::~SerialPort() { ::close(fd_); }

bool SerialPort::setBaudRate(unsigned baud, std::string* error) {
  if (!configure(fd_, baud, error, device_.string())) return false;
  baud_ = baud;
  return true;
}

void SerialPort::purge() { ::tcflush(fd_, TCIOFLUSH); }

std::size_t SerialPort::write(std::span<const std::uint8_t> bytes) {
  const bool limited = timeouts_.writeTotalMs > 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeouts_.writeTotalMs);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) break;
    if (limited && Clock::now() >= deadline) break;
    if (!waitFor(fd_, POLLOUT, limited ? msUntil(deadline) : -1) && limited) break;
  }
  return done;
}

std::size_t SerialPort::read(std::span<std::uint8_t> buffer) {
  const bool limited = timeouts_.readTotalMs > 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeouts_.readTotalMs);
  std::size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t n = ::read(fd_, buffer.data() + got, buffer.size() - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) break;
    // Nothing there: wait for the next byte within what the time-outs allow.
    int wait = limited ? msUntil(deadline) : -1;
    if (got > 0 && timeouts_.readIntervalMs > 0 && (wait < 0 || timeouts_.readIntervalMs < wait))
      wait = timeouts_.readIntervalMs;
    if (wait == 0 || !waitFor(fd_, POLLIN, wait)) break;
  }
  return got;
}

}  // namespace tessel::platform

/*
 * Opens and drives a serial line on a POSIX terminal device. It parses and formats settings text
 * such as "9600,n,8,1", opens the device non-blocking under an exclusive flock and applies raw
 * termios settings. Reads and writes follow the limits held in timeouts_. Failures put a message
 * in `error` and map errno to a platform error code through setLastError. When DSR output flow is
 * enabled, writes pause while the DSR line is low.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>
#include <thread>
#include <algorithm>

#include "platform/last_error.h"
#include "platform/serial_port.h"

namespace tessel::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Maps ENOENT to file-not-found, busy, would-block or permission errors to access-denied, and
// anything else to invalid-handle; returns false so callers can return it directly.
bool fail(std::string* error, const std::string& what, int err) {
  if (error) *error = what + ": " + std::strerror(err);
  setLastError(err == ENOENT ? kErrorFileNotFound
               : err == EBUSY || err == EWOULDBLOCK || err == EACCES ? kErrorAccessDenied
                                                                      : kErrorInvalidHandle);
  return false;
}

// Only the listed rates are accepted; any other value yields 0, which configure treats as
// unsupported.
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

// The configuration, raw, no flow control by characters or RTS/CTS (the modem
// lines are handled by SerialPort itself).
bool configure(int fd, const SerialConfig& config, std::string* error, const std::string& device) {
  // Every field is checked before tcgetattr, so a bad config leaves the port's current settings
  // untouched.
  const speed_t speed = speedOf(config.baud);
  if (speed == 0) return fail(error, "unsupported baud rate " + std::to_string(config.baud) + " for " + device, EINVAL);
  tcflag_t size = 0;
  switch (config.dataBits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return fail(error, "unsupported data bits for " + device, EINVAL);
  }
  if (config.stopBits != 1 && config.stopBits != 2) return fail(error, "unsupported stop bits for " + device, EINVAL);
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return fail(error, "cannot read the settings of " + device, errno);
  ::cfmakeraw(&t);
  // The parity, stop-bit, size and hardware-flow bits are cleared before they are set, since the
  // settings read back may carry them; for example "19200,o,7,2" ends with CS7, PARENB, PARODD and
  // CSTOPB.
  t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CSTOPB | CSIZE | CRTSCTS);
  t.c_cflag |= size | CLOCAL | CREAD;
  if (config.parity == 'e' || config.parity == 'o') t.c_cflag |= PARENB;
  if (config.parity == 'o') t.c_cflag |= PARODD;
  if (config.stopBits == 2) t.c_cflag |= CSTOPB;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // VMIN and VTIME of zero make read return at once with whatever is there; all waiting is done by
  // poll in read and write.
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
    // A hang-up or error also counts as ready, so the following read or write meets the failure
    // instead of waiting until the time-out.
    if (r > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
    // A poll error other than EINTR is reported the same way as a time-out.
    if (r == 0 || errno != EINTR) return false;
  }
}

}  // namespace

// Splits the text on commas and drops spaces; exactly four fields are needed. For example "9600,
// N, 8, 1" gives baud 9600, parity 'n', 8 data bits and 1 stop bit.
std::optional<SerialConfig> parseSerialConfig(std::string_view text) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == ',') parts.emplace_back();
    else if (c != ' ') parts.back().push_back(c);
  }
  if (parts.size() != 4) return std::nullopt;
  auto number = [](const std::string& p) -> long {
    // Only up to seven digits are accepted, so stol cannot overflow, and signs or letters give -1.
    if (p.empty() || p.size() > 7 || p.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stol(p);
  };
  SerialConfig c;
  const long baud = number(parts[0]), data = number(parts[2]), stop = number(parts[3]);
  // Here the baud rate only has to be positive; configure later refuses any rate that speedOf does
  // not know.
  if (baud <= 0 || data < 5 || data > 8 || (stop != 1 && stop != 2) || parts[1].size() != 1) return std::nullopt;
  // ORing with 0x20 lowercases an ASCII letter, so 'E' and 'e' are both accepted.
  const char parity = static_cast<char>(parts[1][0] | 0x20);
  if (parity != 'n' && parity != 'e' && parity != 'o') return std::nullopt;
  c.baud = static_cast<unsigned>(baud);
  c.parity = parity;
  c.dataBits = static_cast<int>(data);
  c.stopBits = static_cast<int>(stop);
  return c;
}

std::string formatSerialConfig(const SerialConfig& c) {
  return std::to_string(c.baud) + "," + c.parity + "," + std::to_string(c.dataBits) + "," + std::to_string(c.stopBits);
}

// Every setting except the baud rate keeps its SerialConfig default.
std::unique_ptr<SerialPort> SerialPort::open(const std::filesystem::path& device, unsigned baud, std::string* error) {
  SerialConfig config;
  config.baud = baud;
  return open(device, config, error);
}

std::unique_ptr<SerialPort> SerialPort::open(const std::filesystem::path& device, const SerialConfig& config,
                                             std::string* error) {
  const std::string name = device.string();
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(error, "cannot open the port " + name, errno), nullptr;
  // Closes fd and hands back its argument, so each failure path can return close() as a null
  // pointer.
  auto close = [fd](std::unique_ptr<SerialPort> r = nullptr) {
    ::close(fd);
    return r;
  };
  if (!::isatty(fd)) return fail(error, "the port " + name + " is not a serial line", ENOTTY), close();
  // A non-blocking exclusive flock turns a second opener that also uses flock into an "in use"
  // failure instead of sharing the line.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(error, "the port " + name + " is in use", errno), close();
  if (!configure(fd, config, error, name)) return close();
  ::tcflush(fd, TCIOFLUSH);
  setLastError(kErrorSuccess);
  return std::unique_ptr<SerialPort>(new SerialPort(fd, device, config));
}

SerialPort::~SerialPort() { ::close(fd_); }

bool SerialPort::setBaudRate(unsigned baud, std::string* error) {
  SerialConfig c = config_;
  c.baud = baud;
  return setConfig(c, error);
}

// config_ changes only after the device has accepted the settings, so a failure keeps the previous
// configuration in force.
bool SerialPort::setConfig(const SerialConfig& config, std::string* error) {
  if (!configure(fd_, config, error, device_.string())) return false;
  config_ = config;
  return true;
}

// True when the device answers the modem-status ioctl; setHandshake uses this to decide whether to
// drive DTR.
bool SerialPort::hasModemLines() const {
  int lines = 0;
  return ::ioctl(fd_, TIOCMGET, &lines) == 0;
}

void SerialPort::setHandshake(const SerialHandshake& handshake) {
  handshake_ = handshake;
  int dtr = TIOCM_DTR;
  // Raises DTR when dtrHandshake is set and lowers it otherwise; this is skipped on devices
  // without modem lines.
  if (hasModemLines()) ::ioctl(fd_, handshake.dtrHandshake ? TIOCMBIS : TIOCMBIC, &dtr);
}

// Output is held only while DSR flow is enabled and DSR reads low; if the ioctl fails, output is
// not held.
bool SerialPort::dsrHolds() const {
  if (!handshake_.dsrOutputFlow) return false;
  int lines = 0;
  return ::ioctl(fd_, TIOCMGET, &lines) == 0 && (lines & TIOCM_DSR) == 0;
}

void SerialPort::purge() { ::tcflush(fd_, TCIOFLUSH); }

void SerialPort::clearErrors() { ::tcflow(fd_, TCOON); }

// Returns how many bytes went out. With writeTotalMs of 0 or less it waits without limit and stops
// only on a hard error; otherwise it also stops at the deadline, for example 500 ms after the call
// when writeTotalMs is 500.
std::size_t SerialPort::write(std::span<const std::uint8_t> bytes) {
  const bool limited = timeouts_.writeTotalMs > 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeouts_.writeTotalMs);
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (dsrHolds()) {
      // The printer holds output back: look again shortly, within the time-out.
      if (limited && Clock::now() >= deadline) break;
      // Sleeps at most 10 ms and never past the deadline.
      std::this_thread::sleep_for(std::chrono::milliseconds(limited ? std::min(10, msUntil(deadline)) : 10));
      continue;
    }
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) break;
    if (limited && Clock::now() >= deadline) break;
    // Without a limit, a false wait is ignored and the write is simply tried again.
    if (!waitFor(fd_, POLLOUT, limited ? msUntil(deadline) : -1) && limited) break;
  }
  return done;
}

// Fills the buffer until it is full, until the total deadline, or, once at least one byte has
// arrived, until a gap longer than readIntervalMs; returns the count read.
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
    // Example: with 400 ms left of readTotalMs and readIntervalMs 50, once the first byte is in,
    // it waits only 50 ms for the next one.
    if (got > 0 && timeouts_.readIntervalMs > 0 && (wait < 0 || timeouts_.readIntervalMs < wait))
      wait = timeouts_.readIntervalMs;
    // A wait of 0 means the total deadline has passed; -1 with no interval waits for data without
    // limit.
    if (wait == 0 || !waitFor(fd_, POLLIN, wait)) break;
  }
  return got;
}

}  // namespace tessel::platform

/*
 * Wraps output ports and named pipes as non-blocking descriptors. PortDevice writes with a bounded
 * wait. NamedPipe creates a FIFO, drains whatever has been written to it, and removes it when
 * destroyed.
 */
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/port_device.h"

namespace tessel::platform {

std::unique_ptr<PortDevice> PortDevice::open(const std::filesystem::path& path, std::string* error) {
  // Appends, creating a missing file as 0644; O_NOCTTY keeps a terminal from becoming the
  // controlling one.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    if (error) *error = "cannot open port device " + path.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<PortDevice>(new PortDevice(fd, path));
}

std::unique_ptr<PortDevice> PortDevice::create(const std::filesystem::path& path, bool* exists, std::string* error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  // *exists is true only when exclusive creation failed because the path is already there.
  if (exists) *exists = fd < 0 && errno == EEXIST;
  if (fd < 0) {
    if (error) *error = "cannot create " + path.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<PortDevice>(new PortDevice(fd, path));
}

PortDevice::~PortDevice() { ::close(fd_); }

// Returns the number of bytes written, possibly fewer than given. It returns 0 for empty input or
// when the device stays full past waitMs, where a negative wait means no wait, and -1 on an error
// or hang-up.
std::int64_t PortDevice::write(std::span<const std::uint8_t> bytes, int waitMs) {
  if (bytes.empty()) return 0;
  for (;;) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    pollfd p{fd_, POLLOUT, 0};
    const int ready = ::poll(&p, 1, waitMs < 0 ? 0 : waitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return 0;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return -1;
    waitMs = 0;  // one wait per call
  }
}

std::unique_ptr<NamedPipe> NamedPipe::create(const std::filesystem::path& path, std::string* error) {
  if (::mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST) {
    if (error) *error = "cannot create pipe " + path.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  // Opening the read end non-blocking returns at once, even before any writer has opened the pipe.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = "cannot open pipe " + path.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<NamedPipe>(new NamedPipe(fd, path));
}

NamedPipe::~NamedPipe() {
  ::close(fd_);
  ::unlink(path_.c_str());
}

// Collects everything readable now. A read of 0, an EAGAIN with nothing pending or any other error
// ends the loop, and what was read so far is returned.
std::string NamedPipe::drain() {
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return out;
  }
}

}  // namespace tessel::platform

/*
 * Lets a second start of the program ask a running instance to come forward, through a datagram
 * Unix socket named after the instance in the lock directory. The running instance binds the
 * socket with listen and checks takeRequest. requestActivation sends it a title of at most
 * kMaxTitle bytes.
 */
#include "platform/window_activation.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/instance_lock.h"

namespace tessel::platform {
namespace {

constexpr std::size_t kMaxTitle = 512;

std::optional<sockaddr_un> addressOf(std::string_view name, std::string& path) {
  path = (lockDirectory() / (std::string(name) + ".sock")).string();
  sockaddr_un addr{};
  // sun_path must hold the path and its terminating NUL, so a path as long as sun_path or longer
  // is refused.
  if (path.size() >= sizeof addr.sun_path) return std::nullopt;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

}  // namespace

std::unique_ptr<ActivationListener> ActivationListener::listen(std::string_view name, std::string* error) {
  std::string path;
  const auto addr = addressOf(name, path);
  if (!addr) {
    if (error) *error = "the activation socket path is too long: " + path;
    return nullptr;
  }
  std::error_code ec;
  std::filesystem::create_directories(lockDirectory(), ec);
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    if (error) *error = "cannot create the activation socket: " + std::string(std::strerror(errno));
    return nullptr;
  }
  ::unlink(path.c_str());
  // Any socket file left at this path is removed just before this, since bind fails on an existing
  // path.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
    if (error) *error = "cannot listen on " + path + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<ActivationListener>(new ActivationListener(fd, path));
}

ActivationListener::~ActivationListener() {
  ::close(fd_);
  ::unlink(path_.c_str());
}

std::optional<std::string> ActivationListener::takeRequest() {
  char buffer[kMaxTitle];
  const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
  // The socket is non-blocking, so with no datagram waiting this gives nullopt; a datagram longer
  // than kMaxTitle is cut to that length.
  if (n < 0) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(n));
}

bool requestActivation(std::string_view name, std::string_view title) {
  std::string path;
  const auto addr = addressOf(name, path);
  if (!addr) return false;
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const std::size_t length = std::min(title.size(), kMaxTitle);
  const ssize_t sent = ::sendto(fd, title.data(), length, 0, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr);
  ::close(fd);
  // False when no listener is bound, the send fails or fewer bytes were sent; titles over 512
  // bytes are cut first.
  return sent == static_cast<ssize_t>(length);
}

}  // namespace tessel::platform

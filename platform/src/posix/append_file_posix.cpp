#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/append_file.h"
#include "platform/last_error.h"

namespace tessel::platform {
namespace {

std::uint32_t codeOf(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EWOULDBLOCK:
      return kErrorAccessDenied;
    case ENOENT:
    case ENOTDIR:
      return kErrorPathNotFound;
    default:
      return kErrorWriteFault;
  }
}

}  // namespace

std::unique_ptr<AppendFile> AppendFile::open(const std::filesystem::path& path, std::uint32_t* errorCode,
                                             std::string* error) {
  auto fail = [&](int err, const char* what) -> std::unique_ptr<AppendFile> {
    const std::uint32_t code = codeOf(err);
    setLastError(code);
    if (errorCode) *errorCode = code;
    if (error) *error = std::string(what) + " " + path.string() + ": " + std::strerror(err);
    return nullptr;
  };
  // A link put in the file's place would send the lines elsewhere: the file
  // itself is opened, and only when it is a regular file (O_NONBLOCK keeps a
  // pipe from holding the open up; it does not change writes to a file).
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) return fail(errno, "cannot open");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(EINVAL, "not a regular file:");
  }
  // flock locks belong to the open file description, so a second open in the
  // same process is refused as well.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    return fail(err, "file in use:");
  }
  if (errorCode) *errorCode = kErrorSuccess;
  return std::unique_ptr<AppendFile>(new AppendFile(fd));
}

AppendFile::~AppendFile() { ::close(fd_); }

std::uint64_t AppendFile::size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

bool AppendFile::append(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  while (n > 0) {
    const ssize_t w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      setLastError(kErrorWriteFault);
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool AppendFile::append(std::string_view text) {
  return append(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace tessel::platform

/*
 * Lets a process claim a name exclusively by holding a flock on a per-name lock file. The file
 * lives in the run folder under the system root, or under the private temp folder when there is no
 * root. The lock lasts as long as the returned InstanceLock keeps its descriptor open.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/instance_lock.h"
#include "platform/last_error.h"
#include "platform/private_temp.h"
#include "platform/system_root.h"

namespace fs = std::filesystem;

namespace tessel::platform {

fs::path lockDirectory() {
  if (auto root = SystemRoot::fromEnvironment()) return root->dir() / "run";
  if (auto temp = privateTempDirectory()) return *temp / "run";
  return {};
}

InstanceLock::Status InstanceLock::acquire(std::string_view name, std::unique_ptr<InstanceLock>& out,
                                           std::string* error) {
  out.reset();
  const fs::path dir = lockDirectory();
  std::error_code ec;
  if (dir.empty() || (fs::create_directories(dir, ec), ec)) {
    if (error) *error = "cannot create the lock folder " + dir.string() + (ec ? ": " + ec.message() : "");
    return Status::Failed;
  }
  const fs::path path = dir / (safeFolderName(name) + ".lock");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (error) *error = "cannot open the lock " + path.string() + ": " + std::strerror(errno);
    return Status::Failed;
  }
  int rc;
  // Tries once without blocking, repeating only after a signal.
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    ::close(fd);
    // A lock held by another process is no failure: no message is set, the last error becomes
    // already-exists, and HeldElsewhere is returned.
    if (err == EWOULDBLOCK) {
      setLastError(kErrorAlreadyExists);
      return Status::HeldElsewhere;
    }
    if (error) *error = "cannot lock " + path.string() + ": " + std::strerror(err);
    return Status::Failed;
  }
  out.reset(new InstanceLock(fd, path));
  return Status::Acquired;
}

InstanceLock::~InstanceLock() { ::close(fd_); }

}  // namespace tessel::platform

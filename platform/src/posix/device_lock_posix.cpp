/*
 * Serializes jobs on one printer device across processes and users with flock on a lock file whose
 * name identifies the device. deviceLockDirectory picks the folder, deviceLockFile derives the
 * file name, and acquire opens and locks that file. The DeviceLock it returns holds the open
 * descriptor, and the lock lasts until its destructor closes it.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/device_lock.h"
#include "platform/environment.h"
#include "platform/private_temp.h"

namespace fs = std::filesystem;

namespace tessel::platform {

namespace {

bool usableFolder(const fs::path& dir) {
  std::error_code ec;
  // Only a folder made here gets mode 01777, world-writable with the sticky bit, so every user can
  // add lock files but cannot remove another user's. An existing folder just needs write and
  // search access.
  if (!fs::is_directory(dir, ec)) {
    if (!fs::create_directories(dir, ec)) return false;
    // Every user of the machine shares the folder, each lock file its own.
    ::chmod(dir.c_str(), 01777);
  }
  return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

fs::path deviceLockDirectory() {
  if (auto dir = environmentVariable("TESSEL_DEVICE_LOCK_DIR"); dir && !dir->empty()) return *dir;
  const fs::path shared = "/run/lock/tessel";
  if (usableFolder(shared)) return shared;
  if (auto temp = privateTempDirectory()) return *temp / "run";
  return {};
}

fs::path deviceLockFile(const fs::path& device) {
  struct stat st {};
  std::string name;
  if (::stat(device.c_str(), &st) == 0) {
    // Device nodes are keyed by their device number, so two paths to the same device share one
    // lock; other existing files are keyed by filesystem and inode.
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
      name = "dev-" + std::to_string(st.st_rdev);
    else
      name = "ino-" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino);
  } else {
    // A file port that does not exist yet: its absolute name stands for it.
    std::error_code ec;
    const fs::path absolute = fs::weakly_canonical(fs::absolute(device, ec), ec);
    name = "path-" + std::to_string(std::hash<std::string>{}(absolute.string()));
  }
  return deviceLockDirectory() / (name + ".lock");
}

DeviceLock::Status DeviceLock::acquire(const fs::path& device, int waitMs, std::unique_ptr<DeviceLock>& out,
                                       std::string* error) {
  out.reset();
  const fs::path path = deviceLockFile(device);
  std::error_code ec;
  if (path.parent_path().empty() || (fs::create_directories(path.parent_path(), ec), ec)) {
    if (error) *error = "cannot create the lock folder for " + device.string();
    return Status::Failed;
  }
  // Mode 0666, less the umask, lets other users open the same lock file; O_NOFOLLOW refuses a
  // symlink at the lock path.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    if (error) *error = "cannot open the lock " + path.string() + " of " + device.string() + ": " + std::strerror(errno);
    return Status::Failed;
  }
  // A negative waitMs skips the deadline check and waits until the lock is free; zero tries once.
  // Between tries the loop sleeps 20 ms.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK) {
      ::close(fd);
      if (error) *error = "cannot lock " + path.string() + " of " + device.string() + ": " + std::strerror(err);
      return Status::Failed;
    }
    if (waitMs >= 0 && std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      if (error) *error = "the printer device " + device.string() + " is busy with another job";
      return Status::Busy;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  out.reset(new DeviceLock(fd, path));
  return Status::Acquired;
}

DeviceLock::~DeviceLock() { ::close(fd_); }

}  // namespace tessel::platform

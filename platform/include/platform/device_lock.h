// One advisory lock per printer device, held by whoever writes to the device
// (the spooler's delivery, the language monitor's direct path, the tools and
// the printer application) for the whole of its session with the printer, so
// that their bytes never interleave. The lock is an flock'ed file named after
// the device's identity (its device number, or its file's inode), so two
// names of one device share it, and it dies with its holder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace tessel::platform {

class DeviceLock {
 public:
  enum class Status { Acquired, Busy, Failed };

  // Takes the lock of `device`, waiting at most `waitMs` milliseconds for
  // its holder to let go (0: try once; negative: wait as long as it takes).
  // On Acquired `out` holds it until destroyed. Busy when another holder
  // kept it throughout; Failed (with `error` naming the lock) when the lock
  // file cannot be made.
  static Status acquire(const std::filesystem::path& device, int waitMs, std::unique_ptr<DeviceLock>& out,
                        std::string* error = nullptr);
  ~DeviceLock();
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  DeviceLock(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::filesystem::path path_;
};

// The folder of the device locks: TESSEL_DEVICE_LOCK_DIR when set, else
// /run/lock/tessel (shared by every user of the machine), else the user's
// private temporary folder.
std::filesystem::path deviceLockDirectory();

// The lock file that stands for `device`.
std::filesystem::path deviceLockFile(const std::filesystem::path& device);

}  // namespace tessel::platform

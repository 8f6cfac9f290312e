// A named lock that keeps one instance of a program running per name (for
// example "mutex_QMV73"). It is an flock'ed file in the run folder, so it
// dies with its process however that ends.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tessel::platform {

class InstanceLock {
 public:
  enum class Status { Acquired, HeldElsewhere, Failed };

  // Takes the lock `name`; on Acquired `out` holds it until destroyed.
  static Status acquire(std::string_view name, std::unique_ptr<InstanceLock>& out, std::string* error = nullptr);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  InstanceLock(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::filesystem::path path_;
};

// Where the lock files live: "run" in the system root when TESSEL_ROOT names
// one, else the user's private temporary folder.
std::filesystem::path lockDirectory();

}  // namespace tessel::platform

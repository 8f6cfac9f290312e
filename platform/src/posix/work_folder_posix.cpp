#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/private_temp.h"
#include "platform/work_folder.h"

namespace fs = std::filesystem;

namespace tessel::platform {
namespace {

constexpr const char* kHoldFile = ".held";

// Takes the hold of a folder; -1 when it cannot be opened or another run holds it.
int hold(const fs::path& folder) {
  const int fd = ::open((folder / kHoldFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Removes the folders of `prefix` whose run has ended without removing them.
// A folder without its hold file yet is being made right now, unless it is
// older than a minute.
void sweep(const fs::path& temp, const std::string& prefix) {
  std::error_code ec;
  for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path folder = it->path();
    if (folder.filename().string().rfind(prefix, 0) != 0 || !it->is_directory(ec) || it->is_symlink(ec)) continue;
    struct stat st {};
    const bool hasHold = ::lstat((folder / kHoldFile).c_str(), &st) == 0;
    if (!hasHold) {
      std::error_code timeError;
      const auto age = fs::file_time_type::clock::now() - fs::last_write_time(folder, timeError);
      if (timeError || age < std::chrono::minutes(1)) continue;
    }
    const int fd = hold(folder);
    if (fd < 0) continue;  // its run is alive
    std::error_code removeError;
    fs::remove_all(folder, removeError);
    ::close(fd);
  }
}

}  // namespace

std::unique_ptr<WorkFolder> WorkFolder::create(std::string_view prefix, std::string* error) {
  const auto temp = privateTempDirectory(error);
  if (!temp) return nullptr;
  const std::string stem = std::string(prefix) + "-run-";
  sweep(*temp, stem);
  std::string name = (*temp / (stem + "XXXXXX")).string();
  if (!::mkdtemp(name.data())) {
    if (error) *error = "cannot create a working folder in " + temp->string() + ": " + std::strerror(errno);
    return nullptr;
  }
  const int fd = hold(name);
  if (fd < 0) {
    if (error) *error = "cannot hold the working folder " + name + ": " + std::strerror(errno);
    std::error_code ec;
    fs::remove_all(name, ec);
    return nullptr;
  }
  return std::unique_ptr<WorkFolder>(new WorkFolder(fd, fs::path(name) / ""));
}

WorkFolder::~WorkFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
  ::close(fd_);
}

}  // namespace tessel::platform

// A private working folder for one run of a program: made anew inside the
// user's private temporary folder, so that two runs (on two system roots, or
// the same one) never share a file, held by its run while the run lives
// (a lock that dies with the process), and removed with everything in it
// when the run ends. Folders that killed runs left behind are removed by
// the next run that makes one.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tessel::platform {

class WorkFolder {
 public:
  // `prefix` names the program ("sizetool"): only its own leftovers are swept.
  static std::unique_ptr<WorkFolder> create(std::string_view prefix, std::string* error = nullptr);
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  // The folder, with a trailing separator.
  const std::filesystem::path& path() const { return path_; }

 private:
  WorkFolder(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::filesystem::path path_;
};

}  // namespace tessel::platform

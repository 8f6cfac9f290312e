// A file opened for appending with exclusive access: while one holder has it
// open, another open (from this or any other process) is refused with the
// access-denied error, as a file opened without sharing is on the original
// platform. Log writers use it so that two jobs never interleave their lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tessel::platform {

class AppendFile {
 public:
  // Opens or creates the file. Nothing when it fails; `errorCode` gets the
  // last-error number (kErrorAccessDenied while another holder has the file,
  // or when permissions refuse it; kErrorPathNotFound for a missing folder).
  static std::unique_ptr<AppendFile> open(const std::filesystem::path& path, std::uint32_t* errorCode = nullptr,
                                          std::string* error = nullptr);
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // The current size in bytes (0 for a new file).
  std::uint64_t size() const;
  // Appends all bytes; false when any could not be written.
  bool append(std::span<const std::uint8_t> bytes);
  bool append(std::string_view text);

 private:
  explicit AppendFile(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace tessel::platform

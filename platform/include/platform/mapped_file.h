// A file's bytes read in place: the file is mapped read-only with all its
// pages present, so reading it costs neither a copy into a buffer of our own
// nor a fault per page. Files that cannot be mapped (empty ones, pipes,
// devices) are read into memory instead; the view is the same.
// A mapped file that another program cuts short while it is read ends the
// process (the system's bus error), so long-running services read their
// files into memory; this is for tools reading the files they are given.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessel::platform {

class MappedFile {
 public:
  // Nothing, with `error` naming the file and the reason, when it cannot be
  // opened or read.
  static std::optional<MappedFile> open(const std::filesystem::path& path, std::string* error = nullptr);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

 private:
  MappedFile() = default;
  void release();

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
  std::vector<std::uint8_t> copy_;  // when the file could not be mapped
};

}  // namespace tessel::platform

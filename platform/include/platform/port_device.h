// The device behind a printer port (a file, a pipe, a terminal): opened for
// writing, written without blocking the caller for longer than it asks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace tessel::platform {

class PortDevice {
 public:
  // Opens the device for writing; a regular file is created when missing and
  // written at its end. Nothing (with `error` naming the device) when it
  // cannot be opened, for example a pipe that nobody reads.
  static std::unique_ptr<PortDevice> open(const std::filesystem::path& path, std::string* error = nullptr);
  // Creates a new regular file to write, refusing one that exists already
  // (`exists` set then), so that two processes never share it.
  static std::unique_ptr<PortDevice> create(const std::filesystem::path& path, bool* exists,
                                            std::string* error = nullptr);
  ~PortDevice();
  PortDevice(const PortDevice&) = delete;
  PortDevice& operator=(const PortDevice&) = delete;

  // Writes as much of `bytes` as the device takes, waiting at most
  // `waitMs` milliseconds for it to accept anything. Returns the count
  // written (0 when the device took nothing in time), or -1 when the device
  // failed.
  std::int64_t write(std::span<const std::uint8_t> bytes, int waitMs);
  const std::filesystem::path& path() const { return path_; }

 private:
  PortDevice(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::filesystem::path path_;
};

// A named pipe with its reading end held open: a port device that takes only
// what the reader drains (about 64 KiB when nobody drains it). Tests and
// demos use it as a printer that stops accepting bytes.
class NamedPipe {
 public:
  static std::unique_ptr<NamedPipe> create(const std::filesystem::path& path, std::string* error = nullptr);
  ~NamedPipe();
  NamedPipe(const NamedPipe&) = delete;
  NamedPipe& operator=(const NamedPipe&) = delete;

  // Reads everything that is waiting in the pipe now.
  std::string drain();
  const std::filesystem::path& path() const { return path_; }

 private:
  NamedPipe(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::filesystem::path path_;
};

}  // namespace tessel::platform

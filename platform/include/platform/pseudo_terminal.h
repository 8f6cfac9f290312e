// A pseudo-terminal pair that stands in for a printer port (a serial line or
// the USB printer channel): the printer side holds the master end, and
// programs open the other end's device path as their port. The line is raw,
// so bytes pass unchanged in both directions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace tessel::platform {

class PseudoTerminal {
 public:
  // A new pair; nothing (with `error`) when the system has none to give.
  static std::unique_ptr<PseudoTerminal> open(std::string* error = nullptr);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The path that programs open as the port (for example /dev/pts/4).
  const std::filesystem::path& devicePath() const { return devicePath_; }

  struct Transfer {
    std::size_t count = 0;  // bytes moved
    bool ok = true;         // false after an error of the line itself
  };
  // Waits up to `timeoutMs` for bytes from the program side and reads what is
  // there, at most buffer.size(). A count of 0 means nothing arrived in time.
  Transfer read(std::span<std::uint8_t> buffer, int timeoutMs);
  // Writes towards the program side for at most `timeoutMs`; the count may be
  // short when the program side does not take the bytes.
  Transfer write(std::span<const std::uint8_t> bytes, int timeoutMs);

 private:
  PseudoTerminal(int master, int keepAlive, std::filesystem::path device)
      : master_(master), keepAlive_(keepAlive), devicePath_(std::move(device)) {}
  int master_;
  int keepAlive_;  // our own handle on the program end, so that a program closing its port does not hang the line up
  std::filesystem::path devicePath_;
};

}  // namespace tessel::platform

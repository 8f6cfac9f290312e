// One attempt at moving bytes to or from the printer, whatever carries them
// (the USB channel library or an open serial port). The timed loops of the
// port objects are built on it, so they can be tested with a scripted
// channel and a manual clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tessel::platform {
class SerialPort;
}

namespace tessel::portlayer {

class ByteChannel {
 public:
  virtual ~ByteChannel() = default;
  // Bytes that went through in one try bounded by `timeoutMs` (a serial
  // port bounds its tries by its own time-outs instead).
  virtual std::size_t write(std::span<const std::uint8_t> bytes, int timeoutMs) = 0;
  virtual std::size_t read(std::span<std::uint8_t> buffer, int timeoutMs) = 0;
};

// The USB channel library on one port name (narrow text). A call that fails
// counts as nothing transferred.
class QlfiloChannel final : public ByteChannel {
 public:
  explicit QlfiloChannel(std::string narrowPortName) : port_(std::move(narrowPortName)) {}
  std::size_t write(std::span<const std::uint8_t> bytes, int timeoutMs) override;
  std::size_t read(std::span<std::uint8_t> buffer, int timeoutMs) override;
  // One QlWrite call: true only when it succeeded and sent every byte.
  bool writeOnce(std::span<const std::uint8_t> bytes, int timeoutMs);

 private:
  std::string port_;
};

// An open serial port (not owned).
class SerialChannel final : public ByteChannel {
 public:
  explicit SerialChannel(platform::SerialPort& port) : port_(port) {}
  std::size_t write(std::span<const std::uint8_t> bytes, int timeoutMs) override;
  std::size_t read(std::span<std::uint8_t> buffer, int timeoutMs) override;

 private:
  platform::SerialPort& port_;
};

}  // namespace tessel::portlayer

// Raw access to a serial port (or the pseudo-terminal that stands in for
// one): 8 data bits, no parity, one stop bit, no flow control by characters,
// and read and write time-outs with the meaning that the programs expect of a
// serial port:
//  - a read returns when the buffer is full, when the total read time-out
//    has passed, or when, after the first byte, no further byte came within
//    the interval time-out;
//  - a write returns when all bytes are taken or the total write time-out
//    has passed.
// A port is held exclusively: a second open of the same device fails until
// the first is closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessel::platform {

class SystemRoot;

// A line configuration in the form the programs write it, "baud,parity,data
// bits,stop bits" ("115200,n,8,1"; parity n, e or o; 5 to 8 data bits; 1 or 2
// stop bits).
struct SerialConfig {
  unsigned baud = 115200;
  char parity = 'n';
  int dataBits = 8;
  int stopBits = 1;
  bool operator==(const SerialConfig&) const = default;
};
std::optional<SerialConfig> parseSerialConfig(std::string_view text);
std::string formatSerialConfig(const SerialConfig& config);

// Hardware handshake by the modem lines, where the device has them (a
// pseudo-terminal has none, and then both are without effect):
//  - dsrOutputFlow: bytes go out only while the printer raises DSR;
//  - dtrHandshake: DTR is raised while the port is open, telling the
//    printer that the host takes bytes.
struct SerialHandshake {
  bool dsrOutputFlow = false;
  bool dtrHandshake = false;
};

struct SerialTimeouts {
  int readIntervalMs = 20;
  int readTotalMs = 100;
  int writeTotalMs = 100;
};

class SerialPort {
 public:
  // Opens an existing device for reading and writing at `baud`; both
  // directions are purged. Nothing (with `error`) when the device is missing,
  // already held, not a terminal, or the speed is not supported.
  static std::unique_ptr<SerialPort> open(const std::filesystem::path& device, unsigned baud,
                                          std::string* error = nullptr);
  static std::unique_ptr<SerialPort> open(const std::filesystem::path& device, const SerialConfig& config,
                                          std::string* error = nullptr);
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  const std::filesystem::path& device() const { return device_; }
  unsigned baudRate() const { return config_.baud; }
  bool setBaudRate(unsigned baud, std::string* error = nullptr);
  const SerialConfig& config() const { return config_; }
  bool setConfig(const SerialConfig& config, std::string* error = nullptr);

  const SerialHandshake& handshake() const { return handshake_; }
  void setHandshake(const SerialHandshake& handshake);
  // Whether the device reports modem lines (DSR, DTR) at all.
  bool hasModemLines() const;

  const SerialTimeouts& timeouts() const { return timeouts_; }
  void setTimeouts(const SerialTimeouts& t) { timeouts_ = t; }

  // Bytes written (all of them unless the write time-out passed first or the
  // line failed).
  std::size_t write(std::span<const std::uint8_t> bytes);
  // Bytes read, under the time-out rules above.
  std::size_t read(std::span<std::uint8_t> buffer);
  // Drops whatever waits in either direction.
  void purge();
  // Lets output go again after the line stopped it (a flow-control stop).
  void clearErrors();

 private:
  SerialPort(int fd, std::filesystem::path device, const SerialConfig& config)
      : fd_(fd), device_(std::move(device)), config_(config) {}
  bool dsrHolds() const;  // output held back by the printer's DSR
  int fd_;
  std::filesystem::path device_;
  SerialConfig config_;
  SerialHandshake handshake_;
  SerialTimeouts timeouts_;
};

// The device that the system root's port map gives a port name. The forms
// "COM3:", "COM3" and "\\.\COM3" name the same port (colons and the device
// prefix are ignored, and so is case); nothing when the port is not mapped.
std::optional<std::filesystem::path> portDevicePath(const SystemRoot& root, std::string_view portName);

}  // namespace tessel::platform

// A printer on a serial line: a port of the system root's port map (a serial
// port, or the pseudo-terminal of the printer emulator) or a serial device
// node named directly (a USB serial adapter, a Bluetooth serial port), held
// with the per-device lock for as long as it is open, so that the tools and
// the application never interleave their bytes on one printer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessel::platform {
class DeviceLock;
class SerialPort;
class SystemRoot;
}  // namespace tessel::platform

namespace tessel::printerapp {

inline constexpr const char* kPortScheme = "tesselport";

// "tesselport:///USB001"; characters other than letters, digits, ".", "-"
// and "_" are written as %XX.
std::string portUri(const std::string& portName);
// The port name of such a URI; nothing for any other URI.
std::optional<std::string> portNameOfUri(const std::string& uri);

// Serial device nodes named directly: "tesselserial:///dev/ttyUSB0?baud=9600"
// and, for a bound Bluetooth serial channel, "tesselbt:///dev/rfcomm0". The
// baud rate is optional (115200). Only plain paths below /dev are accepted,
// so a device URI cannot reach any other file.
inline constexpr const char* kSerialScheme = "tesselserial";
inline constexpr const char* kBluetoothScheme = "tesselbt";
inline constexpr unsigned kDefaultBaudRate = 115200;

struct SerialDevice {
  std::filesystem::path device;
  unsigned baud = kDefaultBaudRate;
  bool operator==(const SerialDevice&) const = default;
};
std::string serialUri(const char* scheme, const SerialDevice& device);
// The device of such a URI; nothing, with `error`, for any other URI or a
// path or baud rate that is not acceptable.
std::optional<SerialDevice> serialDeviceOfUri(const std::string& uri, std::string* error = nullptr);

// The serial device nodes present now, each with the scheme it belongs to.
struct FoundSerialDevice {
  const char* scheme;
  std::filesystem::path device;
};
std::vector<FoundSerialDevice> findSerialDevices(const std::filesystem::path& devFolder = "/dev");

// What the printer's 32-byte status block says.
struct PrinterStatus {
  int seriesCode = 0;
  int modelCode = 0;
};
std::optional<PrinterStatus> parseStatusBlock(std::span<const std::uint8_t> block);

class PrinterPort {
 public:
  struct Timeouts {
    int lockWaitMs = 2000;   // for another program to let go of the printer
    int writeMs = 10000;     // for the printer to take a write
    int statusMs = 500;      // for the status block
  };

  // Opens the port's device and takes its lock. Nothing, with `error`, when
  // the port is not mapped, is held by another program (`busy` set) or
  // cannot be opened.
  static std::unique_ptr<PrinterPort> open(const platform::SystemRoot& root, const std::string& portName,
                                           const Timeouts& timeouts, std::string* error = nullptr,
                                           bool* busy = nullptr);
  // The same for a serial device node named directly.
  static std::unique_ptr<PrinterPort> open(const SerialDevice& device, const Timeouts& timeouts,
                                           std::string* error = nullptr, bool* busy = nullptr);
  ~PrinterPort();

  // All bytes, or -1 when the printer did not take them in time.
  long write(std::span<const std::uint8_t> bytes);
  // What arrives within the status time-out.
  long read(std::span<std::uint8_t> buffer);
  // Asks for the status block; nothing when no full block came in time.
  std::optional<PrinterStatus> status();
  // The open line itself, for the settings exchanges that run while the
  // port (and so the device lock) is held.
  platform::SerialPort& line() { return *port_; }

 private:
  PrinterPort() = default;
  static std::unique_ptr<PrinterPort> openDevice(const std::filesystem::path& device, unsigned baud,
                                                 const std::string& label, const Timeouts& timeouts,
                                                 std::string* error, bool* busy);
  std::unique_ptr<platform::DeviceLock> lock_;
  std::unique_ptr<platform::SerialPort> port_;
  Timeouts timeouts_;
};

}  // namespace tessel::printerapp

/*
 * Converts printer connections to and from URI strings and opens a serial link to a printer.
 * Serial and Bluetooth URIs carry a device path below /dev with an optional baud query, and port
 * URIs carry a percent-encoded port name. findSerialDevices lists candidate devices by their file
 * names. Both PrinterPort::open overloads end in openDevice, which takes the device lock, then
 * opens the serial port and sets its timeouts. status() then writes a request and reads back a
 * fixed-size reply block.
 */
#include "printer_port.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/device_lock.h"
#include "platform/serial_port.h"
#include "platform/system_root.h"

namespace tessel::printerapp {
namespace {

// Largest value a baud query may hold; zero is also rejected.
constexpr unsigned long kHighestBaudRate = 4000000;
constexpr std::size_t kStatusBlockSize = 32;
// Sent by status(), which then expects exactly kStatusBlockSize bytes back.
constexpr std::array<std::uint8_t, 3> kStatusRequest = {0x1B, 0x69, 0x53};

// Fills the error slot only when the caller passed one, and always returns false.
bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// Gives -1 for any non-hex character, which portNameOfUri treats as a malformed escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Accepts only paths that start with /dev/, have more after it, do not end in a slash and use
// letters, digits, '.', '-', '_' and '/'.
bool plainDevicePath(const std::string& path) {
  if (path.rfind("/dev/", 0) != 0 || path.size() <= 5 || path.back() == '/') return false;
  for (unsigned char c : path) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_' || c == '/';
    if (!ok) return false;
  }
  // No empty, "." or ".." component: the path stays below /dev.
  for (std::size_t at = 1; at < path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string part = path.substr(at, end - at);
    if (part.empty() || part == "." || part == "..") return false;
    at = end + 1;
  }
  return true;
}

}  // namespace

// The scheme's "://" plus an absolute path gives three slashes. Device /dev/ttyUSB0 at 115200 baud
// becomes "<scheme>:///dev/ttyUSB0?baud=115200", and the query is left out at the default rate.
std::string serialUri(const char* scheme, const SerialDevice& device) {
  std::string uri = std::string(scheme) + "://" + device.device.string();
  if (device.baud != kDefaultBaudRate) uri += "?baud=" + std::to_string(device.baud);
  return uri;
}

std::optional<SerialDevice> serialDeviceOfUri(const std::string& uri, std::string* error) {
  std::string rest;
  // Tries each scheme in turn; a URI that is only a prefix also leaves rest empty and is rejected.
  for (const char* scheme : {kSerialScheme, kBluetoothScheme}) {
    const std::string prefix = std::string(scheme) + "://";
    if (uri.compare(0, prefix.size(), prefix) == 0) rest = uri.substr(prefix.size());
  }
  if (rest.empty()) {
    fail(error, "not a serial device URI: " + uri);
    return std::nullopt;
  }
  SerialDevice out;
  const std::size_t query = rest.find('?');
  if (query != std::string::npos) {
    const std::string option = rest.substr(query + 1);
    rest.resize(query);
    const std::string key = "baud=";
    // The single option must begin with "baud="; anything else leaves digits empty and fails, and
    // "baud=9600&x=1" fails on '&'.
    const std::string digits = option.compare(0, key.size(), key) == 0 ? option.substr(key.size()) : std::string();
    unsigned long long baud = 0;
    // The nine-digit cap keeps the sum far below overflow before the range check runs.
    bool ok = !digits.empty() && digits.size() <= 9;
    for (char c : digits) {
      if (c < '0' || c > '9') ok = false;
      else baud = baud * 10 + static_cast<unsigned>(c - '0');
    }
    if (!ok || baud == 0 || baud > kHighestBaudRate) {
      fail(error, "not a baud rate in " + uri + " (baud=1 to " + std::to_string(kHighestBaudRate) + ")");
      return std::nullopt;
    }
    out.baud = static_cast<unsigned>(baud);
  }
  // Runs after the query is cut off, so only the path is checked.
  if (!plainDevicePath(rest)) {
    fail(error, "not a serial device below /dev: " + uri);
    return std::nullopt;
  }
  out.device = rest;
  return out;
}

std::vector<FoundSerialDevice> findSerialDevices(const std::filesystem::path& devFolder) {
  std::vector<FoundSerialDevice> found;
  std::error_code ec;
  // With the error_code form, a missing or unreadable folder gives an empty list instead of an
  // exception at construction.
  for (const auto& entry : std::filesystem::directory_iterator(devFolder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("rfcomm", 0) == 0) found.push_back({kBluetoothScheme, entry.path()});
    else if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) found.push_back({kSerialScheme, entry.path()});
  }
  // Sorted by path, so the listing order does not depend on directory order.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.device < b.device; });
  return found;
}

// Percent-encodes every byte except letters, digits, '.', '-' and '_', so "front desk" becomes
// "front%20desk".
std::string portUri(const std::string& portName) {
  std::string out = std::string(kPortScheme) + ":///";
  for (unsigned char c : portName) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[4];
      // Four bytes hold '%', two hex digits and the terminating NUL.
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// Copies unescaped characters as they are. It rejects a truncated or non-hex escape, an empty
// name, and a name with a decoded NUL byte.
std::optional<std::string> portNameOfUri(const std::string& uri) {
  const std::string prefix = std::string(kPortScheme) + ":///";
  if (uri.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  std::string name;
  for (std::size_t i = prefix.size(); i < uri.size(); ++i) {
    if (uri[i] == '%') {
      if (i + 2 >= uri.size()) return std::nullopt;
      const int hi = hexValue(uri[i + 1]), lo = hexValue(uri[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      name.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      name.push_back(uri[i]);
    }
  }
  if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
  return name;
}

std::optional<PrinterStatus> parseStatusBlock(std::span<const std::uint8_t> block) {
  // Needs at least 32 bytes, 0x80 first and the block size second, then takes bytes 3 and 4.
  if (block.size() < kStatusBlockSize || block[0] != 0x80 || block[1] != kStatusBlockSize) return std::nullopt;
  return PrinterStatus{block[3], block[4]};
}

std::unique_ptr<PrinterPort> PrinterPort::open(const platform::SystemRoot& root, const std::string& portName,
                                               const Timeouts& timeouts, std::string* error, bool* busy) {
  // Cleared first so it reads false when the port-map lookup fails.
  if (busy) *busy = false;
  const auto device = platform::portDevicePath(root, portName);
  if (!device) {
    fail(error, "port " + portName + " is not in the port map of " + root.dir().string());
    return nullptr;
  }
  // The label joins the name and path so error messages show both.
  return openDevice(*device, kDefaultBaudRate, portName + " (" + device->string() + ")", timeouts, error, busy);
}

std::unique_ptr<PrinterPort> PrinterPort::open(const SerialDevice& device, const Timeouts& timeouts,
                                               std::string* error, bool* busy) {
  return openDevice(device.device, device.baud, device.device.string(), timeouts, error, busy);
}

std::unique_ptr<PrinterPort> PrinterPort::openDevice(const std::filesystem::path& device, unsigned baud,
                                                     const std::string& label, const Timeouts& timeouts,
                                                     std::string* error, bool* busy) {
  if (busy) *busy = false;
  std::unique_ptr<PrinterPort> port(new PrinterPort);
  port->timeouts_ = timeouts;
  std::string why;
  // Waits up to lockWaitMs. Busy is reported apart from other lock failures so callers can tell
  // that another program holds the device.
  switch (platform::DeviceLock::acquire(device, timeouts.lockWaitMs, port->lock_, &why)) {
    case platform::DeviceLock::Status::Acquired: break;
    case platform::DeviceLock::Status::Busy:
      if (busy) *busy = true;
      fail(error, "the printer on " + label + " is in use by another program");
      return nullptr;
    case platform::DeviceLock::Status::Failed:
      fail(error, "cannot lock the printer on " + label + ": " + why);
      return nullptr;
  }
  port->port_ = platform::SerialPort::open(device, baud, &why);
  if (!port->port_) {
    fail(error, "cannot open " + label + ": " + why);
    return nullptr;
  }
  platform::SerialTimeouts t;
  t.writeTotalMs = timeouts.writeMs;
  // Reads use the status timeout, and each read stops after 50 ms without new bytes.
  t.readTotalMs = timeouts.statusMs;
  t.readIntervalMs = 50;
  port->port_->setTimeouts(t);
  return port;
}

PrinterPort::~PrinterPort() = default;

long PrinterPort::write(std::span<const std::uint8_t> bytes) {
  const std::size_t n = port_->write(bytes);
  // A short write is reported as -1 rather than as a partial count.
  return n == bytes.size() ? static_cast<long>(n) : -1;
}

long PrinterPort::read(std::span<std::uint8_t> buffer) { return static_cast<long>(port_->read(buffer)); }

std::optional<PrinterStatus> PrinterPort::status() {
  if (write(kStatusRequest) < 0) return std::nullopt;
  std::array<std::uint8_t, kStatusBlockSize> block{};
  std::size_t got = 0;
  // Keeps reading until the block is full or a read returns nothing, so a partial reply gives
  // nullopt.
  while (got < block.size()) {
    const std::size_t n = port_->read(std::span<std::uint8_t>(block).subspan(got));
    if (n == 0) break;
    got += n;
  }
  if (got < block.size()) return std::nullopt;
  return parseStatusBlock(block);
}

}  // namespace tessel::printerapp

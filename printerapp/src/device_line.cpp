/*
 * Adapts a print queue's PrinterPort to the settings utility's two channel interfaces. DeviceLine
 * serves the sessions' PrinterLine and DeviceCPort serves the adjustment items' CPort. Each wraps
 * a SerialChannel built from port.line() and moves bytes with portlayer's timed reads and writes
 * on the system clock. deviceLines and deviceCPorts return factories whose lambdas capture the
 * port by reference and build a new adapter on each call. The port must therefore outlive every
 * adapter they make.
 */
#include "device_line.h"

#include "platform/code_page.h"
#include "portlayer/byte_channel.h"
#include "portlayer/timed_transfer.h"
#include "printer_port.h"
#include "utility/cport.h"

namespace tessel::printerapp {
namespace {

using portlayer::PortKind;

class DeviceLine final : public utility::PrinterLine {
 public:
  explicit DeviceLine(PrinterPort& port) : channel_(port.line()) {}

  // Reporting a USB kind, with redirect, restore and serial open as succeeding no-ops, keeps the
  // sessions from switching spooler ports or opening the line around each exchange.
  PortKind kind() const override { return PortKind::Usb; }
  bool redirect() override { return true; }
  bool restore() override { return true; }
  bool openSerial() override { return true; }
  void closeSerial() override {}
  bool send(std::span<const std::uint8_t> bytes, int timeoutMs) override {
    // Succeeds only when every byte is written; a partial write counts as failure.
    return portlayer::timedWrite(channel_, clock(), bytes, portlayer::plainRule(timeoutMs)) == bytes.size();
  }
  std::optional<std::vector<std::uint8_t>> receive(std::size_t length, int timeoutMs) override {
    // The reply is sized to the full length first. A short read gives no data at all, never a
    // partial reply.
    std::vector<std::uint8_t> reply(length);
    if (portlayer::timedRead(channel_, clock(), reply, portlayer::plainRule(timeoutMs)) != length) return std::nullopt;
    return reply;
  }
  std::optional<std::vector<std::uint8_t>> exchange(std::span<const std::uint8_t> command,
                                                    std::size_t replyLength) override {
    // Passes the command send, with kExchangeSendMs, and one read attempt, with
    // kExchangeAttemptMs, as callbacks. How they run is governed by kUsbExchange.
    return portlayer::exchange(
        clock(), portlayer::kUsbExchange, replyLength, [&] { return send(command, portlayer::kExchangeSendMs); },
        [&](std::span<std::uint8_t> reply) {
          return portlayer::timedRead(channel_, clock(), reply, portlayer::plainRule(portlayer::kExchangeAttemptMs));
        });
  }

 private:
  // Both adapters use the one system clock for their timeouts.
  static platform::Clock& clock() { return platform::systemClock(); }
  portlayer::SerialChannel channel_;
};

// The adjustment items' port: the items' own transfer rule for a serial
// line; open and close leave the device as it is (the page holds it).
class DeviceCPort final : public utility::CPort {
 public:
  // The CPort base receives the printer name as UTF-16, with an empty second argument and empty
  // braces for the third.
  DeviceCPort(const std::string& printerName, PrinterPort& port)
      : CPort(platform::utf8ToUtf16(printerName), u"", {}), channel_(port.line()) {}

  bool Write(const std::uint8_t* bytes, std::uint32_t length) override {
    // A null or empty buffer fails before any transfer is tried.
    if (!bytes || length == 0) return fail("nothing to write");
    const std::span<const std::uint8_t> data(bytes, length);
    if (portlayer::timedWrite(channel_, platform::systemClock(), data, portlayer::kSerialItemRule) == length)
      return succeed();
    return fail("the printer did not take " + std::to_string(length) + " bytes");
  }
  bool Read(std::uint8_t* buffer, std::uint32_t length) override {
    // Lengths above kPortReadLimit are refused, as are null and zero.
    if (!buffer || length == 0 || length > utility::kPortReadLimit) return fail("not a readable length");
    const std::span<std::uint8_t> data(buffer, length);
    if (portlayer::timedRead(channel_, platform::systemClock(), data, portlayer::kSerialItemRule) == length)
      return succeed();
    return fail("the printer did not answer with " + std::to_string(length) + " bytes");
  }
  bool Close() override { return succeed(); }
  bool Open() override { return succeed(); }
  // The baud rate calls succeed without touching the line.
  bool SetBaudRate(std::uint32_t) override { return succeed(); }
  bool SetDefaultBaudRate(const char16_t*, std::uint32_t, std::uint32_t) override { return succeed(); }

 private:
  portlayer::SerialChannel channel_;
};

}  // namespace

utility::LineFactory deviceLines(PrinterPort& port) {
  // The name argument is ignored: every line made uses the same port.
  return [&port](const std::string&) -> std::unique_ptr<utility::PrinterLine> {
    return std::make_unique<DeviceLine>(port);
  };
}

utility::CPortFactory deviceCPorts(PrinterPort& port) {
  return [&port](const std::string& printerName, bool& portFound) -> std::unique_ptr<utility::CPort> {
    // portFound is always set, so any printer name gets a port over this device.
    portFound = true;
    return std::make_unique<DeviceCPort>(printerName, port);
  };
}

}  // namespace tessel::printerapp

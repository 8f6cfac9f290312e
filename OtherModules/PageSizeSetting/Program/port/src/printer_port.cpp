/*
 * Handles one printer on behalf of the paper size tool. classify reads the printer's port name
 * from the spooler and sets its kind, lock takes the printer's device lock, openSerial opens a
 * serial port, and send writes one piece over USB or serial. registerPaperData puts these in
 * order: classify, then lock. For a serial printer it also sets a guard that restores the port on
 * stop, moves the spooler to "FILE:" and opens the port. It then sends the start, the data and the
 * end, restores the port and unlocks. Each failure keeps its text in failure_.
 */
#include "sizetool/printer_port.h"

#include "common/printer_commands.h"
#include "platform/code_page.h"
#include "portlayer/byte_channel.h"
#include "portlayer/printer_lock.h"
#include "portlayer/serial_open.h"
#include "portlayer/spooler_printer.h"
#include "portlayer/timed_transfer.h"

namespace tessel::sizetool {

// The mode switch frames paper data: n = 1 starts it, n = 255 ends it.
constexpr auto kPaperDataStart = cmd::kSelectRaster;
constexpr auto kPaperDataEnd = cmd::kSelectCommand;

PrinterPort::PrinterPort(std::string printerName, portlayer::PortEnvironment env)
    : printerName_(std::move(printerName)), env_(std::move(env)) {}
PrinterPort::~PrinterPort() = default;

bool PrinterPort::fail(std::string why) {
  failure_ = std::move(why);
  return false;
}

std::u16string PrinterPort::wide(std::string_view text) const {
  const auto root = env_.rootInUse();
  // Without a system root, code page 1252 is used; text that cannot be converted becomes an empty
  // string.
  return platform::fromAnsi(text, root ? root->locale().ansiCodePage : 1252).value_or(std::u16string());
}

void PrinterPort::classify() {
  // Reset first, so a classify that fails never keeps the port of an earlier call.
  portName_.clear();
  kind_ = portlayer::PortKind::Other;
  const auto printer = portlayer::readSpoolerPrinter(wide(printerName_));
  if (!printer) return;
  const auto root = env_.rootInUse();
  portName_ = platform::toAnsi(printer->portName, root ? root->locale().ansiCodePage : 1252).value_or(std::string());
  kind_ = portlayer::classifyPort(portName_);
}

bool PrinterPort::lock() {
  // A lock already held is kept, and the call succeeds.
  if (lock_) return true;
  const auto root = env_.rootInUse();
  if (!root) return fail("no system root for the port " + portName_);
  std::string why;
  return portlayer::lockPrinterPort(*root, portName_, env_.busyWaitMs, lock_, &why) == portlayer::LockOutcome::Acquired
             ? true
             : fail(why);
}

bool PrinterPort::openSerial() {
  // Any serial port opened earlier is closed before the new one is opened.
  serial_.reset();
  const auto root = env_.rootInUse();
  if (!root) return fail("no system root for the port " + portName_);
  std::string why;
  serial_ = portlayer::openPrinterSerial(
      *root, portName_, [this] { return std::optional<unsigned>(baud_); }, env_.clockInUse(), &why);
  return serial_ ? true : fail(why);
}

bool PrinterPort::send(std::span<const std::uint8_t> bytes) {
  if (kind_ == portlayer::PortKind::Usb) {
    // A new USB channel is made for each piece.
    portlayer::QlfiloChannel channel(portName_);
    return channel.writeOnce(bytes, sendTimeoutMs_) ? true : fail("the printer on " + portName_ + " did not take the bytes");
  }
  if (kind_ != portlayer::PortKind::Serial || !serial_) return fail("no open port to the printer");
  portlayer::SerialChannel channel(*serial_);
  // The send succeeds only when every byte went out; a partial count is a failure.
  return portlayer::timedWrite(channel, env_.clockInUse(), bytes, portlayer::plainRule(sendTimeoutMs_)) == bytes.size()
             ? true
             : fail("the printer on " + portName_ + " did not take the bytes in time");
}

bool PrinterPort::setPrinterPort(std::string_view portName) {
  return portlayer::setSpoolerPrinterPort(wide(printerName_), wide(portName))
             ? true
             : fail("cannot change the port of the printer " + printerName_);
}

Registration registerPaperData(PrinterPort& port, std::span<const std::uint8_t> paperData) {
  port.classify();
  if (port.kind() == portlayer::PortKind::Other) return Registration::NotUsbOrSerial;
  // A failed lock returns before the port is changed, so the printer keeps its port.
  if (!port.lock()) return Registration::SendFailed;
  const bool serial = port.kind() == portlayer::PortKind::Serial;
  // The guard lives until this function returns, covering the whole time the port reads "FILE:".
  std::unique_ptr<portlayer::PortRestoreOnStop> restoreOnStop;
  if (serial) {
    restoreOnStop = std::make_unique<portlayer::PortRestoreOnStop>(port.wide(port.printerName()), port.wide(port.portName()));
    port.setPrinterPort("FILE:");  // frees the port from the spooler; its result does not matter
  }
  bool registered = false;
  if (!serial || port.openSerial()) {
    // Short-circuit order: the data goes only after the start went through.
    registered = port.send(kPaperDataStart) && port.send(paperData);
    if (registered) port.send(kPaperDataEnd);  // its result is not considered
  }
  if (serial) {
    port.closeSerial();
    // portName() still holds the name read by classify, so the printer gets its own port back.
    port.setPrinterPort(port.portName());
  }
  port.unlock();
  return registered ? Registration::Registered : Registration::SendFailed;
}

}  // namespace tessel::sizetool

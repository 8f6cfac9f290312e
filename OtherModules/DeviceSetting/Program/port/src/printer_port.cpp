/*
 * Implements the dialogs' printer channel. Classify reads the printer's port from the spooler and
 * sets the kind, which Send, Receive, Exchange and a session check first. Each transfer holds the
 * device lock for the call through CallLock unless a PrinterSession already holds it. The transfer
 * then goes over the USB channel or the serial port, and the serial port opens on first use at the
 * fixed baud. Each failure is stored in failure_ and reported as false or nullopt.
 */
#include "utility/printer_port.h"

#include "platform/code_page.h"
#include "portlayer/byte_channel.h"
#include "portlayer/printer_lock.h"
#include "portlayer/serial_open.h"
#include "portlayer/timed_transfer.h"

namespace tessel::utility {
namespace {

// Holds the device lock for one call unless a session holds it already.
class CallLock {
 public:
  // own_ is fixed at construction. When no lock is held yet, the lock() that follows fills held_,
  // and this destructor drops it. A lock held by a session is left alone.
  explicit CallLock(std::unique_ptr<platform::DeviceLock>& held) : held_(held), own_(!held) {}
  ~CallLock() {
    if (own_) held_.reset();
  }

 private:
  std::unique_ptr<platform::DeviceLock>& held_;
  bool own_;
};

}  // namespace

PrinterPort::PrinterPort(PortEnvironment env) : env_(std::move(env)) {}
PrinterPort::~PrinterPort() = default;

bool PrinterPort::fail(std::string why) {
  failure_ = std::move(why);
  return false;
}

void PrinterPort::Classify(std::u16string_view printerName) {
  const auto root = env_.rootInUse();
  // Both names use the system root's ANSI code page, or 1252 without a root. A name that does not
  // convert becomes an empty narrow name.
  const unsigned codePage = root ? root->locale().ansiCodePage : 1252;
  printerName_ = std::u16string(printerName);
  narrowPrinterName_ = platform::toAnsi(printerName_, codePage).value_or(std::string());
  // The old port names are cleared first. Reclassifying to an unknown printer therefore leaves
  // them empty, and the kind is then decided from an empty name.
  portName_.clear();
  narrowPortName_.clear();
  if (const auto printer = portlayer::readSpoolerPrinter(printerName_)) {
    portName_ = printer->portName;
    narrowPortName_ = platform::toAnsi(portName_, codePage).value_or(std::string());
  }
  // The kind comes from the narrow name. The tests expect lowercase "usb001" to be Other here,
  // while CreatePort treats it as USB.
  kind_ = portlayer::classifyPort(narrowPortName_);
}

bool PrinterPort::lock() {
  std::string why;
  return portlayer::holdPrinterPort(env_, narrowPortName_, lock_, why) || fail(why);
}

bool PrinterPort::OpenSerial() {
  // Any handle already held is dropped first, so a failed open leaves serialOpen() false.
  serial_.reset();
  if (kind_ != portlayer::PortKind::Serial) return fail("the printer is not on a serial port");
  const auto root = env_.rootInUse();
  if (!root) return fail("no system root for the port " + narrowPortName_);
  std::string why;
  serial_ = portlayer::openPrinterSerial(
      *root, narrowPortName_, [] { return std::optional<unsigned>(kPrinterPortBaud); }, env_.clockInUse(), &why);
  return serial_ ? true : fail(why);
}

bool PrinterPort::serialReady() { return serial_ || OpenSerial(); }

bool PrinterPort::Send(const std::uint8_t* bytes, std::uint32_t length, int timeoutMs) {
  if (!bytes || length == 0) return fail("nothing to send");
  if (kind_ == portlayer::PortKind::Other) return fail("the printer is neither on a USB nor on a serial port");
  // CallLock must be built before lock(): it records whether lock_ was empty, and lock() is what
  // fills it.
  CallLock call(lock_);
  if (!lock()) return false;
  const std::span<const std::uint8_t> data(bytes, length);
  if (kind_ == portlayer::PortKind::Usb) {
    portlayer::QlfiloChannel channel(narrowPortName_);
    // USB sends with one writeOnce bounded by timeoutMs. Serial goes through timedWrite and counts
    // only when all length bytes were taken.
    return channel.writeOnce(data, timeoutMs) ? true : fail("the printer on " + narrowPortName_ + " did not take the bytes");
  }
  if (!serialReady()) return false;
  portlayer::SerialChannel channel(*serial_);
  return portlayer::timedWrite(channel, env_.clockInUse(), data, portlayer::plainRule(timeoutMs)) == length
             ? true
             : fail("the printer on " + narrowPortName_ + " did not take the bytes in time");
}

std::optional<std::vector<std::uint8_t>> PrinterPort::Receive(std::uint32_t length, int timeoutMs) {
  // The comma expression stores the failure and then returns nullopt.
  if (length == 0) return fail("nothing to receive"), std::nullopt;
  if (kind_ == portlayer::PortKind::Other) return fail("the printer is neither on a USB nor on a serial port"), std::nullopt;
  CallLock call(lock_);
  if (!lock()) return std::nullopt;
  std::vector<std::uint8_t> reply(length);
  std::size_t got = 0;
  if (kind_ == portlayer::PortKind::Usb) {
    // USB reads are capped at kUsbReceiveLimit, so a 201-byte receive fails before any transfer.
    if (length > kUsbReceiveLimit) return fail("a USB receive of more than 200 bytes is not supported"), std::nullopt;
    portlayer::QlfiloChannel channel(narrowPortName_);
    got = channel.read(reply, timeoutMs);
  } else {
    if (!serialReady()) return std::nullopt;
    portlayer::SerialChannel channel(*serial_);
    got = portlayer::timedRead(channel, env_.clockInUse(), reply, portlayer::plainRule(timeoutMs));
  }
  // A partial reply counts as a failure and is dropped along with the bytes that did arrive.
  if (got != length) return fail("the printer on " + narrowPortName_ + " did not answer in time"), std::nullopt;
  return reply;
}

std::optional<std::vector<std::uint8_t>> PrinterPort::Exchange(const std::uint8_t* command, std::uint32_t length,
                                                               std::uint32_t replyLength) {
  if (!command || length == 0 || replyLength == 0) return fail("no command or reply"), std::nullopt;
  if (kind_ == portlayer::PortKind::Other) return fail("the printer is neither on a USB nor on a serial port"), std::nullopt;
  CallLock call(lock_);
  if (!lock()) return std::nullopt;
  const std::span<const std::uint8_t> data(command, length);
  platform::Clock& clock = env_.clockInUse();
  std::optional<std::vector<std::uint8_t>> reply;
  if (kind_ == portlayer::PortKind::Usb) {
    portlayer::QlfiloChannel channel(narrowPortName_);
    // portlayer::exchange is given a send callback and a read callback, with different rules for
    // USB and serial. Each read attempt is capped at kExchangeAttemptMs and the send at
    // kExchangeSendMs.
    reply = portlayer::exchange(
        clock, portlayer::kUsbExchange, replyLength, [&] { return channel.writeOnce(data, portlayer::kExchangeSendMs); },
        [&](std::span<std::uint8_t> buffer) { return channel.read(buffer, portlayer::kExchangeAttemptMs); });
  } else {
    if (!serialReady()) return std::nullopt;
    portlayer::SerialChannel channel(*serial_);
    reply = portlayer::exchange(
        clock, portlayer::kSerialExchange, replyLength,
        [&] { return portlayer::timedWrite(channel, clock, data, portlayer::plainRule(portlayer::kExchangeSendMs)) == length; },
        [&](std::span<std::uint8_t> buffer) {
          return portlayer::timedRead(channel, clock, buffer, portlayer::plainRule(portlayer::kExchangeAttemptMs));
        });
  }
  // failure() is set only when there is no reply; a reply is passed on unchanged.
  if (!reply) fail("no answer from the printer on " + narrowPortName_);
  return reply;
}

bool PrinterPort::SetPrinterPort(std::u16string_view portName) {
  return portlayer::setSpoolerPrinterPort(printerName_, portName)
             ? true
             : fail("cannot change the port of the printer " + narrowPrinterName_);
}

PrinterSession::PrinterSession(PrinterPort& port) : port_(port) {
  // Every early return leaves ok_ false. The destructor still runs and undoes whatever steps were
  // taken.
  if (port_.kind_ == portlayer::PortKind::Other) {
    port_.fail("the printer is neither on a USB nor on a serial port");
    return;
  }
  if (!port_.lock()) return;
  if (port_.kind_ == portlayer::PortKind::Serial) {
    // The guard is armed and redirected_ set before the printer moves to "FILE:". The destructor
    // and a stop signal then point the printer back even if the serial open below fails.
    restoreOnStop_ = std::make_unique<portlayer::PortRestoreOnStop>(port_.printerName_, port_.portName_);
    redirected_ = true;
    port_.SetPrinterPort(portlayer::kFilePort);
    if (!port_.OpenSerial()) return;
  }
  ok_ = true;
}

PrinterSession::~PrinterSession() {
  // The handle is closed first, then the spooler gets its port back, and the lock goes last. The
  // device stays locked until the printer is on its own port again.
  port_.CloseSerial();
  if (redirected_) port_.SetPrinterPort(port_.portName_);
  restoreOnStop_.reset();
  port_.lock_.reset();
}

}  // namespace tessel::utility

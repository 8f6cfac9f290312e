// The sessions' printer line over the dialogs' PrinterPort.
#include "platform/code_page.h"
#include "portlayer/spooler_printer.h"
#include "utility/printer_line.h"

namespace tessel::utility {
namespace {

class PrinterPortLine final : public PrinterLine {
 public:
  PrinterPortLine(const std::string& printerName, PortEnvironment env) : port_(std::move(env)) {
    port_.Classify(platform::utf8ToUtf16(printerName));
    // USB: one device lock for the whole command.
    if (port_.kind() == PortKind::Usb) session_ = std::make_unique<PrinterSession>(port_);
  }
  ~PrinterPortLine() override { session_.reset(); }

  PortKind kind() const override { return port_.kind(); }
  bool redirect() override {
    if (port_.kind() != PortKind::Serial) return false;
    if (!session_) session_ = std::make_unique<PrinterSession>(port_);
    return session_->ok();
  }
  bool restore() override {
    if (port_.kind() != PortKind::Serial) return true;
    session_.reset();  // closes the port, points the printer back, lets the lock go
    return true;
  }
  bool openSerial() override { return port_.serialOpen() || port_.OpenSerial(); }
  void closeSerial() override { port_.CloseSerial(); }
  bool send(std::span<const std::uint8_t> bytes, int timeoutMs) override {
    return port_.Send(bytes.data(), static_cast<std::uint32_t>(bytes.size()), timeoutMs);
  }
  std::optional<std::vector<std::uint8_t>> receive(std::size_t length, int timeoutMs) override {
    return port_.Receive(static_cast<std::uint32_t>(length), timeoutMs);
  }
  std::optional<std::vector<std::uint8_t>> exchange(std::span<const std::uint8_t> command,
                                                    std::size_t replyLength) override {
    return port_.Exchange(command.data(), static_cast<std::uint32_t>(command.size()),
                          static_cast<std::uint32_t>(replyLength));
  }

 private:
  PrinterPort port_;
  std::unique_ptr<PrinterSession> session_;
};

}  // namespace

LineFactory spoolerLines(PortEnvironment env) {
  return [env](const std::string& printerName) -> std::unique_ptr<PrinterLine> {
    return std::make_unique<PrinterPortLine>(printerName, env);
  };
}

}  // namespace tessel::utility

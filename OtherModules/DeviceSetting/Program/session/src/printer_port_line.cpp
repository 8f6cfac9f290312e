// The sessions' printer line over the dialogs' PrinterPort.
#include "platform/code_page.h"
#include "portlayer/spooler_printer.h"
#include "utility/printer_line.h"

namespace tessel::utility {
namespace {

// Each line classifies its printer once, at construction, and keeps that kind for its lifetime.
class PrinterPortLine final : public PrinterLine {
 public:
  PrinterPortLine(const std::string& printerName, PortEnvironment env, std::function<void(const std::string&)> note)
      : port_(std::move(env)), note_(std::move(note)) {
    port_.Classify(platform::utf8ToUtf16(printerName));
    // USB: one device lock for the whole command; when another holder keeps
    // the printer, every step fails at once instead of waiting again.
    if (port_.kind() == PortKind::Usb) {
      session_ = std::make_unique<PrinterSession>(port_);
      busy_ = !session_->ok();
    }
  }
  // The session is released first. Any failure text the port holds is then passed to `note_` once,
  // when the line is destroyed.
  ~PrinterPortLine() override {
    session_.reset();
    if (note_ && !port_.failure().empty()) note_(port_.failure());
  }

  PortKind kind() const override { return port_.kind(); }
  // Only serial lines redirect. The session is created on the first call and reused by later
  // calls.
  bool redirect() override {
    if (port_.kind() != PortKind::Serial) return false;
    if (!session_) session_ = std::make_unique<PrinterSession>(port_);
    return session_->ok();
  }
  bool restore() override {
    // For USB this does nothing, so the device lock taken in the constructor is held until the
    // destructor.
    if (port_.kind() != PortKind::Serial) return true;
    session_.reset();  // closes the port, points the printer back, lets the lock go
    return true;
  }
  // A port that is already open is reused rather than reopened, which would clear its buffers.
  bool openSerial() override { return port_.serialOpen() || port_.OpenSerial(); }
  void closeSerial() override { port_.CloseSerial(); }
  // Sizes are cast to 32 bits for PrinterPort.
  bool send(std::span<const std::uint8_t> bytes, int timeoutMs) override {
    if (busy_) return false;
    return port_.Send(bytes.data(), static_cast<std::uint32_t>(bytes.size()), timeoutMs);
  }
  std::optional<std::vector<std::uint8_t>> receive(std::size_t length, int timeoutMs) override {
    if (busy_) return std::nullopt;
    return port_.Receive(static_cast<std::uint32_t>(length), timeoutMs);
  }
  std::optional<std::vector<std::uint8_t>> exchange(std::span<const std::uint8_t> command,
                                                    std::size_t replyLength) override {
    if (busy_) return std::nullopt;
    return port_.Exchange(command.data(), static_cast<std::uint32_t>(command.size()),
                          static_cast<std::uint32_t>(replyLength));
  }

 private:
  PrinterPort port_;
  std::function<void(const std::string&)> note_;
  std::unique_ptr<PrinterSession> session_;
  bool busy_ = false;
};

}  // namespace

// The factory keeps its own copies of `env` and the callback. Each call builds a new line for the
// named printer.
LineFactory spoolerLines(PortEnvironment env, std::function<void(const std::string&)> noteFailure) {
  return [env, noteFailure](const std::string& printerName) -> std::unique_ptr<PrinterLine> {
    return std::make_unique<PrinterPortLine>(printerName, env, noteFailure);
  };
}

}  // namespace tessel::utility

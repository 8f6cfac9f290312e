// qlfilo: each call resolves the port name through the system root's port
// map, opens the device, moves the bytes within the time-out and closes it
// again, so that nothing stays held between the calls of a session.
#include <algorithm>
#include <span>
#include <string>

#include "contracts/qlfilo.h"
#include "platform/clock.h"
#include "platform/last_error.h"
#include "platform/serial_port.h"
#include "platform/system_root.h"
#include "platform/usb_printer.h"

namespace {

namespace platform = tessel::platform;

constexpr uint32_t kLongestWaitMs = 600000;  // a caller's time-out beyond ten minutes is clamped

struct Call {
  std::unique_ptr<platform::UsbPrinterChannel> channel;
  int timeoutMs = 0;
};

// Opens the device of `port`; on failure the last error says why.
bool openPort(const char* port, uint32_t timeoutMs, Call& call) {
  if (!port || !*port) return platform::setLastError(platform::kErrorInvalidParameter), false;
  const auto root = platform::SystemRoot::fromEnvironment();
  if (!root) return platform::setLastError(platform::kErrorPathNotFound), false;
  const auto device = platform::portDevicePath(*root, port);
  if (!device) return platform::setLastError(platform::kErrorFileNotFound), false;
  call.channel = platform::openUsbPrinter(device->string());
  if (!call.channel) return platform::setLastError(platform::kErrorAccessDenied), false;
  call.timeoutMs = static_cast<int>(std::min(timeoutMs, kLongestWaitMs));
  return true;
}

// No exception crosses the boundary: the fallback is failure with the last
// error set.
template <typename Body>
int32_t guarded(uint32_t* count, Body body) {
  try {
    if (count) *count = 0;
    return body() ? 1 : 0;
  } catch (const std::bad_alloc&) {
    platform::setLastError(platform::kErrorNotEnoughMemory);
  } catch (...) {
    platform::setLastError(platform::kErrorInvalidParameter);
  }
  return 0;
}

}  // namespace

extern "C" {

int32_t QlWrite(uint32_t, const char* port, const void* buffer, uint32_t length, uint32_t* count,
                uint32_t timeoutMs) {
  return guarded(count, [&] {
    if (!buffer && length > 0) return platform::setLastError(platform::kErrorInvalidParameter), false;
    Call call;
    if (!openPort(port, timeoutMs, call)) return false;
    const auto sent = call.channel->write(std::span(static_cast<const std::uint8_t*>(buffer), length), call.timeoutMs);
    if (count) *count = static_cast<uint32_t>(sent.count);
    if (!sent.ok) return platform::setLastError(platform::kErrorWriteFault), false;
    if (sent.count < length) return platform::setLastError(platform::kErrorTimeout), false;
    platform::setLastError(platform::kErrorSuccess);
    return true;
  });
}

int32_t QlRead(uint32_t, const char* port, void* buffer, uint32_t length, uint32_t* count, uint32_t timeoutMs) {
  return guarded(count, [&] {
    if (!buffer || length == 0) return platform::setLastError(platform::kErrorInvalidParameter), false;
    Call call;
    if (!openPort(port, timeoutMs, call)) return false;
    const auto got = call.channel->read(std::span(static_cast<std::uint8_t*>(buffer), length), call.timeoutMs);
    if (count) *count = static_cast<uint32_t>(got.count);
    if (!got.ok) return platform::setLastError(platform::kErrorReadFault), false;
    if (got.count == 0) return platform::setLastError(platform::kErrorTimeout), false;
    platform::setLastError(platform::kErrorSuccess);
    return true;
  });
}

}  // extern "C"

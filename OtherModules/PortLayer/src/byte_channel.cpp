#include "portlayer/byte_channel.h"

#include <algorithm>

#include "contracts/qlfilo.h"
#include "platform/serial_port.h"

namespace tessel::portlayer {
namespace {

std::uint32_t clampedLength(std::size_t n) { return static_cast<std::uint32_t>(std::min<std::size_t>(n, UINT32_MAX)); }
std::uint32_t clampedTimeout(int ms) { return static_cast<std::uint32_t>(std::max(ms, 0)); }

}  // namespace

std::size_t QlfiloChannel::write(std::span<const std::uint8_t> bytes, int timeoutMs) {
  std::uint32_t count = 0;
  const std::uint32_t length = clampedLength(bytes.size());
  // A failed call still counts what went (our library reports a partial
  // count on a time-out; another one leaves the zeroed count alone), so the
  // next try resends only the rest and no byte reaches the printer twice.
  QlWrite(0, port_.c_str(), bytes.data(), length, &count, clampedTimeout(timeoutMs));
  return std::min<std::size_t>(count, length);
}

bool QlfiloChannel::writeOnce(std::span<const std::uint8_t> bytes, int timeoutMs) {
  std::uint32_t count = 0;
  const std::uint32_t length = clampedLength(bytes.size());
  return QlWrite(0, port_.c_str(), bytes.data(), length, &count, clampedTimeout(timeoutMs)) && count == length;
}

std::size_t QlfiloChannel::read(std::span<std::uint8_t> buffer, int timeoutMs) {
  std::uint32_t count = 0;
  const std::uint32_t length = clampedLength(buffer.size());
  if (!QlRead(0, port_.c_str(), buffer.data(), length, &count, clampedTimeout(timeoutMs))) return 0;
  return std::min<std::size_t>(count, length);
}

std::size_t SerialChannel::write(std::span<const std::uint8_t> bytes, int) { return port_.write(bytes); }
std::size_t SerialChannel::read(std::span<std::uint8_t> buffer, int) { return port_.read(buffer); }

}  // namespace tessel::portlayer

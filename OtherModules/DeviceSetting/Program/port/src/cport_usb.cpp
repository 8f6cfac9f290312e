/*
 * USB side of the older port interface. Each transfer opens a channel on the narrow port name and
 * runs a timed write or read under the USB item rule. Open and Close only take and release the
 * device lock. A Write or Read made outside an Open takes the lock for that call and releases it
 * afterwards.
 */
#include "utility/cport_usb.h"

#include <algorithm>
#include <array>

#include "portlayer/byte_channel.h"
#include "portlayer/timed_transfer.h"

namespace tessel::utility {

CPort_USB::CPort_USB(std::u16string printerName, std::u16string portName, PortEnvironment env)
    : CPort(std::move(printerName), std::move(portName), std::move(env)) {}

bool CPort_USB::Open() { return lockSession() ? succeed() : false; }

bool CPort_USB::Close() {
  unlockSession();
  return succeed();
}

bool CPort_USB::Write(const std::uint8_t* bytes, std::uint32_t length) {
  if (!bytes || length == 0 || narrowPortName_.empty()) return fail("nothing to write, or no port");
  // Recorded before locking: if no session held the lock, this call took it and must let it go,
  // even after a failed transfer.
  const bool ownSession = !inSession();
  if (!lockSession()) return false;
  portlayer::QlfiloChannel channel(narrowPortName_);
  const std::size_t sent =
      portlayer::timedWrite(channel, env_.clockInUse(), std::span(bytes, length), portlayer::kUsbItemRule);
  if (ownSession) unlockSession();
  if (sent != length) return fail("the printer on " + narrowPortName_ + " did not take the bytes in time");
  return succeed();
}

bool CPort_USB::Read(std::uint8_t* buffer, std::uint32_t length) {
  if (!buffer || length == 0 || narrowPortName_.empty()) return fail("no room to read into, or no port");
  if (length > kPortReadLimit) return fail("a read of more than 260 bytes is not supported");
  const bool ownSession = !inSession();
  if (!lockSession()) return false;
  std::array<std::uint8_t, kPortReadLimit> gathered{};
  portlayer::QlfiloChannel channel(narrowPortName_);
  const std::size_t got = portlayer::timedRead(channel, env_.clockInUse(), std::span(gathered.data(), length),
                                               portlayer::kUsbItemRule);
  if (ownSession) unlockSession();
  if (got != length) return fail("the printer on " + narrowPortName_ + " did not answer in time");
  // The caller's buffer is filled only when all length bytes arrived; on a timeout it keeps its
  // old contents.
  std::copy_n(gathered.begin(), length, buffer);
  return succeed();
}

}  // namespace tessel::utility

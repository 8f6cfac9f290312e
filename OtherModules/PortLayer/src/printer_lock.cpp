#include "portlayer/printer_lock.h"

#include "platform/serial_port.h"

namespace tessel::portlayer {

LockOutcome lockPrinterPort(const platform::SystemRoot& root, std::string_view portName, int waitMs,
                            std::unique_ptr<platform::DeviceLock>& out, std::string* error) {
  out.reset();
  const auto device = platform::portDevicePath(root, portName);
  if (!device) {
    if (error) *error = "the port " + std::string(portName) + " is not connected to a printer device";
    return LockOutcome::Failed;
  }
  std::string why;
  switch (platform::DeviceLock::acquire(*device, waitMs, out, &why)) {
    case platform::DeviceLock::Status::Acquired: return LockOutcome::Acquired;
    case platform::DeviceLock::Status::Busy:
      if (error) *error = "printer busy: the printer on " + std::string(portName) + " is in use by a print job or another program";
      return LockOutcome::Busy;
    case platform::DeviceLock::Status::Failed: break;
  }
  if (error) *error = why;
  return LockOutcome::Failed;
}

}  // namespace tessel::portlayer

/*
 * Locks the device behind a printer port so that only one user reaches the printer at a time.
 * lockPrinterPort resolves the port under a system root, asks DeviceLock to acquire it within a
 * wait, and maps the status to an outcome with a message. holdPrinterPort takes the root and the
 * wait from a PortEnvironment, and leaves a lock that is already held untouched.
 */
#include "portlayer/printer_lock.h"

#include "portlayer/port_environment.h"

#include "platform/serial_port.h"

namespace tessel::portlayer {

LockOutcome lockPrinterPort(const platform::SystemRoot& root, std::string_view portName, int waitMs,
                            std::unique_ptr<platform::DeviceLock>& out, std::string* error) {
  // Cleared first, so a lock that was passed in is released and a failed attempt leaves the
  // pointer empty.
  out.reset();
  const auto device = platform::portDevicePath(root, portName);
  if (!device) {
    if (error) *error = "the port " + std::string(portName) + " is not connected to a printer device";
    return LockOutcome::Failed;
  }
  // An entry that is no path ("usb:VVVV:PPPP") stands for itself, whatever
  // folder the program runs in.
  const std::filesystem::path lockDevice = device->is_absolute() ? *device : std::filesystem::path("/") / *device;
  std::string why;
  switch (platform::DeviceLock::acquire(lockDevice, waitMs, out, &why)) {
    case platform::DeviceLock::Status::Acquired: return LockOutcome::Acquired;
    case platform::DeviceLock::Status::Busy:
      if (error) *error = "printer busy: the printer on " + std::string(portName) + " is in use by a print job or another program";
      return LockOutcome::Busy;
    case platform::DeviceLock::Status::Failed: break;
  }
  // Only a plain failure passes on the lock's own reason; Busy has its own message above.
  if (error) *error = why;
  return LockOutcome::Failed;
}

bool holdPrinterPort(const PortEnvironment& env, std::string_view portName,
                     std::unique_ptr<platform::DeviceLock>& held, std::string& error) {
  // A held lock makes the call succeed at once, so repeated calls do not lock twice.
  if (held) return true;
  const auto root = env.rootInUse();
  if (!root) {
    error = "no system root for the port " + std::string(portName);
    return false;
  }
  // Busy and Failed both give false; the error text says which of them it was.
  return lockPrinterPort(*root, portName, env.busyWaitMs, held, &error) == LockOutcome::Acquired;
}

}  // namespace tessel::portlayer

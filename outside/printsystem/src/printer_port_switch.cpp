/*
 * Moves a printer to another port. SetPrinterW accepts only level 2 with command 0 and takes just
 * the port name from the structure. It stores the name through the system root under the spooler
 * lock, then updates the handle's cached info, which EndDocPrinter passes on to delivery.
 */
#include "printsystem/printer_port_switch.h"

#include <mutex>

#include "platform/last_error.h"
#include "print_system_state.h"
#include "spooler_state.h"

using namespace tessel::printsystem;
namespace platform = tessel::platform;

extern "C" {

PsBool SetPrinterW(PsHandle printer, uint32_t level, const void* info, uint32_t command) {
  try {
    if (!printer) return fail(platform::kErrorInvalidHandle);
    if (level != 2 || command != 0 || !info) return fail(platform::kErrorInvalidParameter);
    const auto* in = static_cast<const PsPrinterInfo2*>(info);
    const std::string port = in->portName ? u8(in->portName) : std::string();
    // The port name lands in an INI line: refuse what would break the line.
    if (port.empty() || port.find_first_of("\r\n") != std::string::npos) return fail(platform::kErrorInvalidParameter);
    auto root = currentRoot();
    if (!root) return fail(platform::kErrorPathNotFound);
    std::lock_guard lock(spoolerLock());
    if (!root->setPrinterPort(printer->info.name, port)) return fail(platform::kErrorInvalidPrinterName);
    printer->info.port = port;
    // This reaches platform::setLastError only, so EngGetLastError still returns the earlier
    // value.
    platform::setLastError(platform::kErrorSuccess);
    return 1;
  } catch (...) {
    return fail(platform::kErrorNotEnoughMemory);
  }
}

}  // extern "C"

/*
 * Reads and changes a spooler printer's port through the print system's level-2 printer
 * information. OpenPrinter holds a printer handle for one call and closes it on scope exit. level2
 * fetches the information into its own 8-byte-aligned buffer. readSpoolerPrinter copies the port
 * and driver names out of it, and setSpoolerPrinterPort rewrites the port name and writes the
 * structure back. PortRestoreOnStop registers a stop cleanup that sets a printer back to its own
 * port.
 */
#include "portlayer/spooler_printer.h"

#include <cstdint>
#include <vector>

#include "printsystem/print_system.h"
#include "printsystem/printer_port_switch.h"

namespace tessel::portlayer {
namespace {

struct OpenPrinter {
  PsHandle handle = nullptr;
  explicit OpenPrinter(std::u16string_view name) {
    const std::u16string text(name);
    // On failure the handle goes back to null, which each caller tests before using it.
    if (!OpenPrinterW(text.c_str(), &handle, nullptr)) handle = nullptr;
  }
  ~OpenPrinter() {
    if (handle) ClosePrinter(handle);
  }
};

// The level-2 information in a buffer of its own (the texts follow the
// structure in the same buffer).
std::optional<std::vector<std::uint64_t>> level2(PsHandle printer) {
  std::uint32_t needed = 0;
  // This first call, with no buffer, is there only to learn the size needed.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  // A size smaller than the structure or above 16 MiB is refused before anything is allocated.
  if (needed < sizeof(PsPrinterInfo2) || needed > (1u << 24)) return std::nullopt;
  // Rounded up to whole 8-byte words: a need of 13 bytes gives 2 words, 16 bytes.
  std::vector<std::uint64_t> buffer((needed + 7) / 8);
  if (!GetPrinterW(printer, 2, buffer.data(), static_cast<std::uint32_t>(buffer.size() * 8), &needed))
    return std::nullopt;
  return buffer;
}

// A null text pointer reads as an empty string.
std::u16string text(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

}  // namespace

std::optional<SpoolerPrinter> readSpoolerPrinter(std::u16string_view printerName) {
  OpenPrinter printer(printerName);
  if (!printer.handle) return std::nullopt;
  auto buffer = level2(printer.handle);
  if (!buffer) return std::nullopt;
  const auto* info = reinterpret_cast<const PsPrinterInfo2*>(buffer->data());
  return SpoolerPrinter{text(info->portName), text(info->driverName)};
}

bool setSpoolerPrinterPort(std::u16string_view printerName, std::u16string_view portName) {
  OpenPrinter printer(printerName);
  if (!printer.handle) return false;
  auto buffer = level2(printer.handle);
  if (!buffer) return false;
  auto* info = reinterpret_cast<PsPrinterInfo2*>(buffer->data());
  const std::u16string port(portName);
  // The structure now points into port, which must stay alive until SetPrinterW returns; its other
  // texts still point into buffer.
  info->portName = port.c_str();
  return SetPrinterW(printer.handle, 2, info, 0) != 0;
}

PortRestoreOnStop::PortRestoreOnStop(std::u16string printerName, std::u16string ownPort)
    : cleanup_(platform::StopCleanup::add([printerName = std::move(printerName), ownPort = std::move(ownPort)] {
        setSpoolerPrinterPort(printerName, ownPort);
      })) {}

}  // namespace tessel::portlayer

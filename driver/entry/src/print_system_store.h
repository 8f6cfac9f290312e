// The printer as the driver reads it: through the print system's spooler and
// engine services for the printer handle the device was enabled with.
#pragma once

#include "contracts/print_system.h"
#include "driver/settings/printer_store.h"

namespace tessel::driver {

class PrintSystemStore : public PrinterStore {
 public:
  explicit PrintSystemStore(PsHandle printer) : printer_(printer) {}

  std::optional<platform::PrinterInfo> printer() const override;
  std::optional<std::vector<std::uint8_t>> storedDevMode() const override;
  std::optional<std::vector<std::uint8_t>> userDevMode() const override;
  std::optional<platform::TypedValue> printerData(std::string_view value) const override;
  std::optional<platform::TypedValue> registryValue(std::string_view keyPath, std::string_view value) const override;
  std::filesystem::path driverSubdirectory() const override;
  // The ANSI code page of the engine and the user's measurement system.
  platform::Locale locale() const override;

 private:
  PsHandle printer_;
};

}  // namespace tessel::driver

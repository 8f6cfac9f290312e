// What the driver's settings read about one printer: its record, its stored
// and per-user device modes, its printer data, registry values, the driver
// subfolder and the locale. The driver reads them through the print system it
// was given; tools and tests read them from a system root.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_root.h"

namespace tessel::driver {

class PrinterStore {
 public:
  virtual ~PrinterStore() = default;
  // The printer the store was opened for; nothing when it is unknown.
  virtual std::optional<platform::PrinterInfo> printer() const = 0;
  virtual std::optional<std::vector<std::uint8_t>> storedDevMode() const = 0;
  virtual std::optional<std::vector<std::uint8_t>> userDevMode() const = 0;
  // A value of the printer's driver data.
  virtual std::optional<platform::TypedValue> printerData(std::string_view value) const = 0;
  // A registry value; key paths begin with "HKLM\" or "HKCU\".
  virtual std::optional<platform::TypedValue> registryValue(std::string_view keyPath,
                                                            std::string_view value) const = 0;
  // Subfolder "3" of the printer driver directory.
  virtual std::filesystem::path driverSubdirectory() const = 0;
  virtual platform::Locale locale() const = 0;
};

// A printer of a system root.
class RootPrinterStore : public PrinterStore {
 public:
  RootPrinterStore(const platform::SystemRoot& root, std::string_view printer) : root_(root), printer_(printer) {}

  std::optional<platform::PrinterInfo> printer() const override { return root_.printer(printer_); }
  std::optional<std::vector<std::uint8_t>> storedDevMode() const override { return root_.storedDevMode(printer_); }
  std::optional<std::vector<std::uint8_t>> userDevMode() const override { return root_.userDevMode(printer_); }
  std::optional<platform::TypedValue> printerData(std::string_view value) const override {
    return root_.printerData(printer_, value);
  }
  std::optional<platform::TypedValue> registryValue(std::string_view keyPath, std::string_view value) const override {
    return root_.registryValue(keyPath, value);
  }
  std::filesystem::path driverSubdirectory() const override { return root_.driverSubdirectory(); }
  platform::Locale locale() const override { return root_.locale(); }

 private:
  const platform::SystemRoot& root_;
  std::string printer_;
};

}  // namespace tessel::driver

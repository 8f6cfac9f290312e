// The utility's configuration files: where they are, and every key they
// hold. The base file (program name + ".ini") ships the defaults; the
// printer's file (program name + "_" + printer + ".ini") keeps the state of
// the views between runs; an export file holds the rows and Bluetooth values
// for another machine or printer. All go through the one INI engine.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ini_file.h"
#include "utility/setting_rows.h"

namespace tessel::utility {

// The program's companion files, named after the program file.
struct UtilityPaths {
  std::filesystem::path program;  // full path of the program file

  // The program path less ".exe" (any case) when it carries one.
  std::filesystem::path stem() const;
  // The resource library: the program's own name with ".dll" (loaded as ".so").
  std::filesystem::path resourceLibrary() const;
  std::filesystem::path baseConfig() const;
  // The printer's own file. The name is made safe as one file name, so a
  // printer name cannot lead the file elsewhere ("/" and ".." are escaped;
  // ordinary names stay as they are).
  std::filesystem::path printerConfig(std::string_view printerName) const;
  // The printer's file when it exists, else the base file when that exists.
  std::optional<std::filesystem::path> configToRead(std::string_view printerName) const;
  // The initial name of save dialogs: the program's name without folder and extension.
  std::string programTitle() const;
};

// Values of section "Utility" that the main view keeps.
struct InterfaceKeys {
  std::string driverName;
  bool usb = false, bluetooth = false, lan = false;  // set only by a value of exactly 1
  std::uint8_t seriesCode = 0, modelCode = 0;        // low 8 bits
};

// The stored Bluetooth values. The PIN and the device address are never
// stored.
struct StoredBluetooth {
  bool pinEnable = false;
  bool encryption = false;
  std::string deviceName;
  bool discovery = false;
};

struct StoredRows {
  std::array<bool, kRowCount> checked{};
  std::array<std::int64_t, kRowCount> selection{};  // as stored; the view limits it to its list
};

struct MainConfig {
  InterfaceKeys keys;
  StoredRows rows;
  StoredBluetooth bluetooth;
};

// Longest text a profile read returns.
inline constexpr std::size_t kMaxProfileText = 259;

InterfaceKeys readInterfaceKeys(const platform::IniDocument& doc);
StoredRows readRows(const platform::IniDocument& doc);
StoredBluetooth readBluetooth(const platform::IniDocument& doc);
MainConfig readMainConfig(const platform::IniDocument& doc);

// Written when the main view closes: "Utility" (Printer, DriverName, the set
// flags as "1", the codes as "0x%x"), then "Check", "Setting", "Bluetooth".
// One atomic write; other content of the file stays.
bool writeMainConfig(const std::filesystem::path& file, std::string_view printerName, const MainConfig& config,
                     std::string* error = nullptr);

// Export: "Tessel7UtilVer" = "100", then the rows and Bluetooth values as
// the main file has them.
bool writeExport(const std::filesystem::path& file, const StoredRows& rows, const StoredBluetooth& bluetooth,
                 std::string* error = nullptr);
// Import: nothing unless section "Utility" has a non-empty "Tessel7UtilVer".
struct ImportedSettings {
  StoredRows rows;
  StoredBluetooth bluetooth;
};
std::optional<ImportedSettings> readImport(const std::filesystem::path& file);

// The adjustment view's keys.
struct AdjustmentTexts {
  std::optional<std::string> width, length, tear;  // nothing when stored as absent
};
AdjustmentTexts readAdjustmentTexts(const UtilityPaths& paths, std::string_view printerName);
bool writeAdjustmentTexts(const UtilityPaths& paths, std::string_view printerName, const std::string& width,
                          const std::string& length, const std::string& tear, std::string* error = nullptr);
// "Unit" of the base file: 0 millimetres, 1 inches, anything else (default
// 0xFFFF) the user locale.
std::int64_t readUnitSetting(const UtilityPaths& paths);
// "SeriesCode" and "ModelCode" of the base file, low 8 bits.
std::pair<std::uint8_t, std::uint8_t> readBaseCodes(const UtilityPaths& paths);

}  // namespace tessel::utility

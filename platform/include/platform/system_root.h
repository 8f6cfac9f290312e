// The system root: one folder that stands for the machine the software is
// installed on (named by the environment variable TESSEL_ROOT). It holds
//
//   locale.ini            [Locale] MeasurementSystem (0 metric, 1 US),
//                         DecimalSeparator, AnsiCodePage, Language;
//                         [Machine] ComputerName, UserName
//   registry.ini          one section per registry key ("HKLM\SOFTWARE\..."),
//                         values typed as "dword:N", "sz:TEXT" or "hex:0A0B.."
//   ports.ini             [Ports] spooler port name = device path
//   printers/NAME/        one folder per local printer (NAME made safe):
//     printer.ini         [Printer] Name, Port, DriverName, DataFile,
//                         Attributes; [PrinterData] and [PrinterData\KEY]
//                         typed values as in the registry
//     devmode.bin         the printer's stored device mode
//     user-devmode.bin    the per-user default device mode
//   drivers/              the printer driver directory, with subfolder "3"
//
// Tests make their own root in a temporary folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessel::platform {

// A registry or printer-data value.
struct TypedValue {
  enum class Type { Dword, String, Binary };
  Type type = Type::Dword;
  std::uint32_t dword = 0;
  std::string text;                   // UTF-8
  std::vector<std::uint8_t> binary;

  static TypedValue ofDword(std::uint32_t v) { return {Type::Dword, v, {}, {}}; }
  static TypedValue ofString(std::string v) { return {Type::String, 0, std::move(v), {}}; }
  static TypedValue ofBinary(std::vector<std::uint8_t> v) { return {Type::Binary, 0, {}, std::move(v)}; }

  // The value's bytes as the original platform returns them (a DWORD as 4
  // little-endian bytes, a string as UTF-16 with its terminator).
  std::vector<std::uint8_t> bytes() const;
  // "dword:120", "sz:text", "hex:0a0b"; parse() refuses anything else.
  std::string format() const;
  static std::optional<TypedValue> parse(std::string_view text);
};

struct Locale {
  int measurementSystem = 0;  // 0 metric, 1 US
  std::string decimalSeparator = ".";
  unsigned ansiCodePage = 1252;
  unsigned language = 2052;  // the user's language (2052 simplified Chinese, 1033 English)
  std::string computerName = "TESSELHOST";
  std::string userName = "user";
};

inline constexpr std::uint32_t kPrinterAttributeBidi = 0x800;
inline constexpr std::string_view kDefaultPrinterDataKey = "PrinterDriverData";
inline constexpr std::string_view kDriverRegistryKey = "HKLM\\SOFTWARE\\Halvard Industries, Ltd.\\Quillo\\Driver\\3.0\\";

struct PrinterInfo {
  std::string name;        // UTF-8
  std::string port;        // spooler port name: "USB001", "COM3:", "FILE:"
  std::string driverName;  // e.g. "Halvard Tessel-730"
  std::string dataFile;    // the compiled paper table, a file of the driver directory
  std::uint32_t attributes = 0;
};

class SystemRoot {
 public:
  explicit SystemRoot(std::filesystem::path dir) : dir_(std::move(dir)) {}
  // The root named by TESSEL_ROOT; nothing when it is unset or empty.
  static std::optional<SystemRoot> fromEnvironment();

  const std::filesystem::path& dir() const { return dir_; }

  // Creates the folder layout and a default locale; keeps what exists.
  bool initialise(std::string* error = nullptr) const;

  // The printer driver directory, and its subfolder "3".
  std::filesystem::path driverDirectory() const;
  std::filesystem::path driverSubdirectory() const;

  Locale locale() const;
  bool setLocale(const Locale& locale, std::string* error = nullptr) const;

  // Printers; names compare without regard to case.
  std::vector<PrinterInfo> printers() const;
  std::optional<PrinterInfo> printer(std::string_view name) const;
  bool addPrinter(const PrinterInfo& info, std::string* error = nullptr) const;  // replaces one of the same name
  bool setPrinterPort(std::string_view name, std::string_view port, std::string* error = nullptr) const;
  bool removePrinter(std::string_view name, std::string* error = nullptr) const;

  std::optional<TypedValue> printerData(std::string_view printer, std::string_view value,
                                        std::string_view key = kDefaultPrinterDataKey) const;
  bool setPrinterData(std::string_view printer, std::string_view value, const TypedValue& data,
                      std::string_view key = kDefaultPrinterDataKey, std::string* error = nullptr) const;

  // Stored device mode (level 2) and per-user default device mode; raw bytes.
  std::optional<std::vector<std::uint8_t>> storedDevMode(std::string_view printer) const;
  std::optional<std::vector<std::uint8_t>> userDevMode(std::string_view printer) const;
  bool setStoredDevMode(std::string_view printer, const std::vector<std::uint8_t>& bytes, std::string* error = nullptr) const;
  bool setUserDevMode(std::string_view printer, const std::vector<std::uint8_t>& bytes, std::string* error = nullptr) const;

  // Registry: key paths begin with "HKLM\" or "HKCU\"; compare without case.
  std::optional<TypedValue> registryValue(std::string_view keyPath, std::string_view value) const;
  bool setRegistryValue(std::string_view keyPath, std::string_view value, const TypedValue& data,
                        std::string* error = nullptr) const;

  // Port map: spooler port name to device path (ports compare without case).
  std::optional<std::filesystem::path> portDevice(std::string_view port) const;
  bool setPortDevice(std::string_view port, const std::filesystem::path& device, std::string* error = nullptr) const;
  std::vector<std::pair<std::string, std::string>> ports() const;

  // The folder of one printer (its name made safe for a file name).
  std::filesystem::path printerFolder(std::string_view name) const;

 private:
  std::optional<std::filesystem::path> findPrinterFolder(std::string_view name) const;
  std::filesystem::path dir_;
};

// A printer name made safe as one folder name: bytes outside letters, digits,
// blank, "-", "_", "(", ")" and a non-leading "." become "%XX".
std::string safeFolderName(std::string_view name);

}  // namespace tessel::platform

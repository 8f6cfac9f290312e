/*
 * Keeps the state of a system root directory in plain files. locale.ini, registry.ini and
 * ports.ini sit at the top, and each printer has a folder under printers holding printer.ini and
 * optional devmode files. Printer folders are named by an escaped form of the printer name. A
 * lookup first tries that exact folder, then falls back to a case-insensitive scan of every
 * printer.ini. Typed values are stored as prefixed text (dword:, sz:, hex:), so registry and
 * printer data round-trip through format and parse. Setters report failure through a false result
 * and an optional error string.
 */
#include "common/ascii_text.h"
#include "platform/system_root.h"
#include "platform/safe_names.h"

#include <algorithm>
#include <cstdlib>

#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/ini_file.h"

namespace fs = std::filesystem;

namespace tessel::platform {
namespace {

constexpr std::string_view kPrinterSection = "Printer";
constexpr std::string_view kPortsSection = "Ports";


// The default key, compared without regard to case, maps to the plain PrinterData section. Any
// other key gets its own subsection, so key Color gives PrinterData\Color.
std::string dataSection(std::string_view key) {
  return equalsIgnoreCase(key, kDefaultPrinterDataKey) ? std::string("PrinterData") : "PrinterData\\" + std::string(key);
}

// Accepts a hex digit in either case and returns -1 for anything else, so a caller can refuse the
// whole string.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = asciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Always returns false, so a caller can write return setError(...). The message is dropped when no
// error pointer is given.
bool setError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

}  // namespace

// A Dword becomes four little-endian bytes, so 0x01020304 gives 04 03 02 01. A String becomes
// UTF-16LE with a two-byte terminator. Binary is returned as stored.
std::vector<std::uint8_t> TypedValue::bytes() const {
  switch (type) {
    case Type::Dword:
      return {static_cast<std::uint8_t>(dword), static_cast<std::uint8_t>(dword >> 8),
              static_cast<std::uint8_t>(dword >> 16), static_cast<std::uint8_t>(dword >> 24)};
    case Type::String: {
      std::vector<std::uint8_t> out;
      for (char16_t c : utf8ToUtf16(text)) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
      }
      out.push_back(0);
      out.push_back(0);
      return out;
    }
    case Type::Binary:
      return binary;
  }
  return {};
}

// Produces the text that parse reads back. Dword 10 gives dword:10, and binary {0x1f} gives hex:1f
// in lower case.
std::string TypedValue::format() const {
  switch (type) {
    case Type::Dword: return "dword:" + std::to_string(dword);
    case Type::String: return "sz:" + text;
    case Type::Binary: {
      static constexpr char kHex[] = "0123456789abcdef";
      std::string out = "hex:";
      for (auto b : binary) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
      }
      return out;
    }
  }
  return {};
}

// Text with none of the three prefixes gives nullopt.
std::optional<TypedValue> TypedValue::parse(std::string_view text) {
  if (text.starts_with("dword:")) {
    const std::string_view digits = text.substr(6);
    if (digits.empty()) return std::nullopt;
    const std::int64_t v = parseProfileInt(digits);
    // A value outside the 32-bit unsigned range is refused instead of being truncated.
    if (v < 0 || v > 0xFFFFFFFFLL) return std::nullopt;
    return ofDword(static_cast<std::uint32_t>(v));
  }
  if (text.starts_with("sz:")) return ofString(std::string(text.substr(3)));
  if (text.starts_with("hex:")) {
    std::vector<std::uint8_t> out;
    const std::string_view h = text.substr(4);
    // An odd count of digits cannot form whole bytes and is refused. hex: with nothing after it
    // gives an empty binary value.
    if (h.size() % 2 != 0) return std::nullopt;
    for (std::size_t i = 0; i < h.size(); i += 2) {
      const int hi = hexDigit(h[i]), lo = hexDigit(h[i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return ofBinary(std::move(out));
  }
  return std::nullopt;
}

// Keeps letters, digits, blank, hyphen, underscore, parentheses, and dots everywhere except the
// first position, so a folder name can never be . or .. or begin with a dot. Every other byte, %
// included, becomes %XX in upper-case hex, so different names give different folders. For example,
// a/b gives a%2Fb and .x gives %2Ex.
std::string safeFolderName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                       c == '-' || c == '_' || c == '(' || c == ')' || (c == '.' && i > 0);
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::optional<SystemRoot> SystemRoot::fromEnvironment() {
  const char* env = std::getenv("TESSEL_ROOT");
  // An unset or empty TESSEL_ROOT gives no root.
  if (!env || !*env) return std::nullopt;
  return SystemRoot(env);
}

// Creates printers and then drivers/3, and stops at the first failure. A default locale.ini is
// written only when none exists, so existing settings are kept.
bool SystemRoot::initialise(std::string* error) const {
  std::error_code ec;
  fs::create_directories(dir_ / "printers", ec);
  if (!ec) fs::create_directories(driverSubdirectory(), ec);
  if (ec) return setError(error, "cannot create the system root " + dir_.string() + ": " + ec.message());
  if (!fileExists(dir_ / "locale.ini")) return setLocale(Locale{}, error);
  return true;
}

fs::path SystemRoot::driverDirectory() const { return dir_ / "drivers"; }
fs::path SystemRoot::driverSubdirectory() const { return driverDirectory() / "3"; }

Locale SystemRoot::locale() const {
  const IniDocument doc = IniFile(dir_ / "locale.ini").load();
  // Starts from a default Locale, so each key missing from the file keeps its default value.
  Locale l;
  l.measurementSystem = static_cast<int>(doc.getInt("Locale", "MeasurementSystem", l.measurementSystem));
  l.decimalSeparator = doc.getString("Locale", "DecimalSeparator", l.decimalSeparator);
  l.ansiCodePage = static_cast<unsigned>(doc.getInt("Locale", "AnsiCodePage", l.ansiCodePage));
  // Only the low 16 bits of the stored language are kept.
  l.language = static_cast<unsigned>(doc.getInt("Locale", "Language", l.language) & 0xFFFF);
  l.computerName = doc.getString("Machine", "ComputerName", l.computerName);
  l.userName = doc.getString("Machine", "UserName", l.userName);
  return l;
}

bool SystemRoot::setLocale(const Locale& l, std::string* error) const {
  IniFile file(dir_ / "locale.ini");
  IniDocument doc = file.load();
  // Any text that would break onto a new ini line is refused before anything is written.
  for (const auto* text : {&l.decimalSeparator, &l.computerName, &l.userName})
    if (!fitsOnIniLine(*text)) return setError(error, "a locale text holds a line break");
  doc.set("Locale", "MeasurementSystem", std::to_string(l.measurementSystem));
  // Quoted so that a blank or empty separator survives the trimming.
  doc.set("Locale", "DecimalSeparator", "\"" + l.decimalSeparator + "\"");
  doc.set("Locale", "AnsiCodePage", std::to_string(l.ansiCodePage));
  doc.set("Locale", "Language", std::to_string(l.language));
  doc.set("Machine", "ComputerName", l.computerName);
  doc.set("Machine", "UserName", l.userName);
  return file.save(doc, error);
}

fs::path SystemRoot::printerFolder(std::string_view name) const {
  return dir_ / "printers" / safeFolderName(name);
}

std::optional<fs::path> SystemRoot::findPrinterFolder(std::string_view name) const {
  const fs::path exact = printerFolder(name);
  if (fileExists(exact / "printer.ini")) return exact;
  for (const auto& p : printers())
    if (equalsIgnoreCase(p.name, name)) return printerFolder(p.name);
  return std::nullopt;
}

std::vector<PrinterInfo> SystemRoot::printers() const {
  std::vector<PrinterInfo> out;
  std::error_code ec;
  std::vector<fs::path> folders;
  // A missing printers directory sets ec, which ends the loop and leaves an empty list.
  for (fs::directory_iterator it(dir_ / "printers", ec), end; !ec && it != end; it.increment(ec))
    folders.push_back(it->path());
  // Sorting keeps the order of the list stable between calls.
  std::sort(folders.begin(), folders.end());
  for (const auto& folder : folders) {
    const IniDocument doc = IniFile(folder / "printer.ini").load();
    auto name = doc.get(kPrinterSection, "Name");
    // A folder whose printer.ini has no Name, or an empty one, is not a printer and is skipped.
    if (!name || name->empty()) continue;
    PrinterInfo info;
    info.name = *name;
    info.port = doc.getString(kPrinterSection, "Port", "");
    info.driverName = doc.getString(kPrinterSection, "DriverName", "");
    info.dataFile = doc.getString(kPrinterSection, "DataFile", "");
    info.attributes = static_cast<std::uint32_t>(doc.getInt(kPrinterSection, "Attributes", 0));
    out.push_back(std::move(info));
  }
  return out;
}

// Returns the first case-insensitive match in sorted folder order.
std::optional<PrinterInfo> SystemRoot::printer(std::string_view name) const {
  for (auto& p : printers())
    if (equalsIgnoreCase(p.name, name)) return p;
  return std::nullopt;
}

std::optional<std::string> printerNameProblem(std::string_view name) {
  if (name.empty()) return "a printer needs a name";
  // A name that looks like another (a leading blank) or that cannot be shown
  // or stored on one line (control characters) is refused.
  if (name.front() == ' ') return "the printer name \"" + std::string(name) + "\" begins with a blank";
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "the printer name holds a control character";
  return std::nullopt;
}

// Accepts only a single path component: not empty, not . or .., no slash or backslash, and nothing
// that breaks an ini line.
bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos &&
         fitsOnIniLine(name);
}

bool SystemRoot::addPrinter(const PrinterInfo& info, std::string* error) const {
  if (auto problem = printerNameProblem(info.name)) return setError(error, *problem);
  if (!info.dataFile.empty() && !isPlainFileName(info.dataFile))
    return setError(error, "the data file \"" + info.dataFile + "\" is not a file name of the driver folder");
  if (!fitsOnIniLine(info.port) || !fitsOnIniLine(info.driverName))
    return setError(error, "a port or driver name cannot hold a line break");
  // An existing printer's folder is reused. Because printer.ini is loaded before the keys are set,
  // other sections such as printer data survive a repeated add.
  const fs::path folder = findPrinterFolder(info.name).value_or(printerFolder(info.name));
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return setError(error, "cannot create " + folder.string() + ": " + ec.message());
  IniFile file(folder / "printer.ini");
  IniDocument doc = file.load();
  doc.set(kPrinterSection, "Name", info.name);
  doc.set(kPrinterSection, "Port", info.port);
  doc.set(kPrinterSection, "DriverName", info.driverName);
  doc.set(kPrinterSection, "DataFile", info.dataFile);
  char attrs[16];
  // Attributes are written in hex with a 0x prefix, so 576 becomes 0x240. Sixteen bytes hold the
  // largest value, 0xffffffff, and its terminator.
  std::snprintf(attrs, sizeof attrs, "0x%x", info.attributes);
  doc.set(kPrinterSection, "Attributes", attrs);
  return file.save(doc, error);
}

bool SystemRoot::setPrinterPort(std::string_view name, std::string_view port, std::string* error) const {
  auto folder = findPrinterFolder(name);
  if (!folder) return setError(error, "no printer named " + std::string(name));
  return IniFile(*folder / "printer.ini").set(kPrinterSection, "Port", port, error);
}

bool SystemRoot::removePrinter(std::string_view name, std::string* error) const {
  auto folder = findPrinterFolder(name);
  if (!folder) return setError(error, "no printer named " + std::string(name));
  std::error_code ec;
  // Deletes the whole folder, devmode files and printer data included.
  fs::remove_all(*folder, ec);
  if (ec) return setError(error, "cannot remove " + folder->string() + ": " + ec.message());
  return true;
}

std::optional<TypedValue> SystemRoot::printerData(std::string_view printer, std::string_view value,
                                                  std::string_view key) const {
  auto folder = findPrinterFolder(printer);
  if (!folder) return std::nullopt;
  // A missing printer, a missing value or text that parse rejects all give nullopt.
  auto text = IniFile(*folder / "printer.ini").get(dataSection(key), value);
  if (!text) return std::nullopt;
  return TypedValue::parse(*text);
}

bool SystemRoot::setPrinterData(std::string_view printer, std::string_view value, const TypedValue& data,
                                std::string_view key, std::string* error) const {
  auto folder = findPrinterFolder(printer);
  if (!folder) return setError(error, "no printer named " + std::string(printer));
  return IniFile(*folder / "printer.ini").set(dataSection(key), value, data.format(), error);
}

std::optional<std::vector<std::uint8_t>> SystemRoot::storedDevMode(std::string_view printer) const {
  auto folder = findPrinterFolder(printer);
  // Gives nullopt when the printer or its file is absent, otherwise whatever readFile returns.
  if (!folder || !fileExists(*folder / "devmode.bin")) return std::nullopt;
  return readFile(*folder / "devmode.bin");
}

std::optional<std::vector<std::uint8_t>> SystemRoot::userDevMode(std::string_view printer) const {
  auto folder = findPrinterFolder(printer);
  if (!folder || !fileExists(*folder / "user-devmode.bin")) return std::nullopt;
  return readFile(*folder / "user-devmode.bin");
}

bool SystemRoot::setStoredDevMode(std::string_view printer, const std::vector<std::uint8_t>& bytes,
                                  std::string* error) const {
  auto folder = findPrinterFolder(printer);
  if (!folder) return setError(error, "no printer named " + std::string(printer));
  return writeFileAtomic(*folder / "devmode.bin", bytes, error);
}

bool SystemRoot::setUserDevMode(std::string_view printer, const std::vector<std::uint8_t>& bytes,
                                std::string* error) const {
  auto folder = findPrinterFolder(printer);
  if (!folder) return setError(error, "no printer named " + std::string(printer));
  return writeFileAtomic(*folder / "user-devmode.bin", bytes, error);
}

std::optional<TypedValue> SystemRoot::registryValue(std::string_view keyPath, std::string_view value) const {
  // The key path is used as the section name and the value name as the key inside registry.ini.
  auto text = IniFile(dir_ / "registry.ini").get(keyPath, value);
  if (!text) return std::nullopt;
  return TypedValue::parse(*text);
}

bool SystemRoot::setRegistryValue(std::string_view keyPath, std::string_view value, const TypedValue& data,
                                  std::string* error) const {
  // A bracket in the key path would end the section header, and = in the value name would split
  // the key from its value, so both are refused.
  if (keyPath.find_first_of("[]") != std::string_view::npos || value.find('=') != std::string_view::npos)
    return setError(error, "registry key or value name not storable: " + std::string(keyPath));
  return IniFile(dir_ / "registry.ini").set(keyPath, value, data.format(), error);
}

std::optional<fs::path> SystemRoot::portDevice(std::string_view port) const {
  auto text = IniFile(dir_ / "ports.ini").get(kPortsSection, port);
  // An empty device entry counts as no device.
  if (!text || text->empty()) return std::nullopt;
  return fs::path(*text);
}

bool SystemRoot::setPortDevice(std::string_view port, const fs::path& device, std::string* error) const {
  // An empty name, or one holding =, cannot be stored as an ini key.
  if (port.empty() || port.find('=') != std::string_view::npos) return setError(error, "bad port name " + std::string(port));
  return IniFile(dir_ / "ports.ini").set(kPortsSection, port, device.string(), error);
}

std::vector<std::pair<std::string, std::string>> SystemRoot::ports() const {
  const IniDocument doc = IniFile(dir_ / "ports.ini").load();
  std::vector<std::pair<std::string, std::string>> out;
  // Lists every key of the Ports section with its device text, in the order keyNames gives.
  for (const auto& key : doc.keyNames(kPortsSection)) out.emplace_back(key, doc.getString(kPortsSection, key, ""));
  return out;
}

}  // namespace tessel::platform

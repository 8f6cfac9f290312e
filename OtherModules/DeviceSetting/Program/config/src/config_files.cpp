/*
 * Maps the utility's settings to INI files that sit next to the program. UtilityPaths drops a
 * trailing ".exe" from the program path and builds the library, base and per-printer file names
 * from what is left; when reading, the printer file is used in preference to the base file. The
 * readers turn one IniDocument into InterfaceKeys, StoredRows and StoredBluetooth. The writers
 * load the existing file, set only their own keys (texts go through storedText so they read back
 * unchanged) and save it again. Export files carry a version key that import requires; adjustment
 * texts are written to the printer file, while the unit and codes are always read from the base
 * file.
 */
#include "utility/config_files.h"

#include <cctype>
#include <cstdio>

#include "platform/files.h"
#include "platform/system_root.h"

namespace tessel::utility {
namespace {

namespace fs = std::filesystem;
using platform::IniDocument;
using platform::IniFile;

constexpr const char* kUtility = "Utility";
constexpr const char* kCheck = "Check";
constexpr const char* kSetting = "Setting";
constexpr const char* kBluetooth = "Bluetooth";
constexpr const char* kAdjustment = "Adjustment";
// Export marker: writeExport always sets it, and readImport rejects a file whose value for it is
// empty or missing.
constexpr const char* kVersionKey = "Tessel7UtilVer";
constexpr const char* kVersion = "100";
// Fallback used to detect a missing key, so a stored value of exactly "ERROR" also reads as
// absent.
constexpr const char* kAbsent = "ERROR";

// The match ignores case, so "app.EXE" counts; a string shorter than four characters never
// matches.
bool endsWithExe(const std::string& s) {
  if (s.size() < 4) return false;
  std::string tail = s.substr(s.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".exe";
}

// A profile text read: at most 259 bytes, not cut inside a UTF-8 character.
std::string profileText(const IniDocument& doc, std::string_view section, std::string_view key,
                        std::string_view fallback) {
  std::string v = doc.getString(section, key, fallback);
  if (v.size() <= kMaxProfileText) return v;
  // Here v is longer than the limit, so v[n] exists; n moves back past continuation bytes
  // (10xxxxxx). If byte n is the second byte of a two-byte character, n drops by one and the whole
  // character is cut.
  std::size_t n = kMaxProfileText;
  while (n > 0 && (static_cast<unsigned char>(v[n]) & 0xC0) == 0x80) --n;
  v.resize(n);
  return v;
}

// A text as one value line: cut at a line end (a value cannot hold one) and
// quoted when the reader would otherwise trim or unquote it.
std::string storedText(std::string_view text) {
  // When there is no CR or LF, find_first_of gives npos and the whole text is kept.
  std::string v(text.substr(0, text.find_first_of("\r\n")));
  // For example " padded " is stored as "\" padded \"", and 'x' is stored as "'x'" wrapped in
  // double quotes, so the reader's trimming and unquoting give back the original; an empty text
  // stays unquoted.
  const bool edgeBlank = !v.empty() && (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t');
  const bool quoted = v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
  return edgeBlank || quoted ? "\"" + v + "\"" : v;
}

std::string hexByte(std::uint8_t v) {
  char buffer[8];
  // Lower-case hex with no padding: 31 gives "0x1f" and 0 gives "0x0". The tests show getInt reads
  // this back as the same number.
  std::snprintf(buffer, sizeof buffer, "0x%x", v);
  return buffer;
}

const char* flag(bool on) { return on ? "1" : "0"; }

// Writes each row's check flag to [Check] and its selection to [Setting] under the same row key.
// The main config and export files share this layout, so readRows and readBluetooth can read both.
void setRowsAndBluetooth(IniDocument& doc, const StoredRows& rows, const StoredBluetooth& bt) {
  for (std::size_t r = 0; r < kRowCount; ++r) {
    doc.set(kCheck, kRowKeys[r], flag(rows.checked[r]));
    doc.set(kSetting, kRowKeys[r], std::to_string(rows.selection[r]));
  }
  doc.set(kBluetooth, "PinEnbable", flag(bt.pinEnable));
  doc.set(kBluetooth, "PinEnc", flag(bt.encryption));
  doc.set(kBluetooth, "DevName", storedText(bt.deviceName));
  doc.set(kBluetooth, "DevFind", flag(bt.discovery));
}

// Gives nothing both when the key is missing and when its stored value is the sentinel.
std::optional<std::string> adjustmentText(const IniDocument& doc, const char* key) {
  std::string v = profileText(doc, kAdjustment, key, kAbsent);
  if (v == kAbsent) return std::nullopt;
  return v;
}

}  // namespace

// "dir/app.EXE" becomes "dir/app"; a path without the extension is returned unchanged.
fs::path UtilityPaths::stem() const {
  const std::string s = program.string();
  return endsWithExe(s) ? fs::path(s.substr(0, s.size() - 4)) : program;
}

fs::path UtilityPaths::resourceLibrary() const { return fs::path(stem().string() + ".dll"); }
fs::path UtilityPaths::baseConfig() const { return fs::path(stem().string() + ".ini"); }

fs::path UtilityPaths::printerConfig(std::string_view printerName) const {
  // The printer name goes through safeFolderName, which keeps the file in the program's folder
  // even for names such as "../x/y".
  return fs::path(stem().string() + "_" + platform::safeFolderName(printerName) + ".ini");
}

std::optional<fs::path> UtilityPaths::configToRead(std::string_view printerName) const {
  std::error_code ec;
  // The error code absorbs filesystem errors, so a path that cannot be checked counts as missing
  // instead of throwing.
  if (fs::is_regular_file(printerConfig(printerName), ec)) return printerConfig(printerName);
  if (fs::is_regular_file(baseConfig(), ec)) return baseConfig();
  return std::nullopt;
}

std::string UtilityPaths::programTitle() const { return stem().filename().string(); }

InterfaceKeys readInterfaceKeys(const IniDocument& doc) {
  InterfaceKeys k;
  k.driverName = profileText(doc, kUtility, "DriverName", "");
  // Only exactly 1 sets a flag, so a stored 2 reads as false.
  k.usb = doc.getInt(kUtility, "USB", 0) == 1;
  k.bluetooth = doc.getInt(kUtility, "Bluetooth", 0) == 1;
  k.lan = doc.getInt(kUtility, "LAN", 0) == 1;
  // Keeps the low byte only: 0x1234 becomes 0x34.
  k.seriesCode = static_cast<std::uint8_t>(doc.getInt(kUtility, "SeriesCode", 0) & 0xFF);
  k.modelCode = static_cast<std::uint8_t>(doc.getInt(kUtility, "ModelCode", 0) & 0xFF);
  return k;
}

StoredRows readRows(const IniDocument& doc) {
  StoredRows rows;
  for (std::size_t r = 0; r < kRowCount; ++r) {
    // Any nonzero value checks the row.
    rows.checked[r] = doc.getInt(kCheck, kRowKeys[r], 0) != 0;
    rows.selection[r] = doc.getInt(kSetting, kRowKeys[r], 0);
  }
  return rows;
}

StoredBluetooth readBluetooth(const IniDocument& doc) {
  StoredBluetooth bt;
  bt.pinEnable = doc.getInt(kBluetooth, "PinEnbable", 0) != 0;
  bt.encryption = doc.getInt(kBluetooth, "PinEnc", 0) != 0;
  bt.deviceName = profileText(doc, kBluetooth, "DevName", "");
  bt.discovery = doc.getInt(kBluetooth, "DevFind", 0) != 0;
  return bt;
}

MainConfig readMainConfig(const IniDocument& doc) { return {readInterfaceKeys(doc), readRows(doc), readBluetooth(doc)}; }

// Loads the current file first, so comments, key order and keys this function does not touch
// survive. Printer and DriverName are always overwritten, and the result of the save is returned,
// with its message in error.
bool writeMainConfig(const fs::path& file, std::string_view printerName, const MainConfig& config, std::string* error) {
  IniFile ini(file);
  IniDocument doc = ini.load();
  doc.set(kUtility, "Printer", storedText(printerName));
  doc.set(kUtility, "DriverName", storedText(config.keys.driverName));
  // The flags are written only when set, so an existing "1" is never reset.
  if (config.keys.usb) doc.set(kUtility, "USB", "1");
  if (config.keys.lan) doc.set(kUtility, "LAN", "1");
  if (config.keys.bluetooth) doc.set(kUtility, "Bluetooth", "1");
  // Written as hex text, for example "0x1f".
  doc.set(kUtility, "SeriesCode", hexByte(config.keys.seriesCode));
  doc.set(kUtility, "ModelCode", hexByte(config.keys.modelCode));
  setRowsAndBluetooth(doc, config.rows, config.bluetooth);
  return ini.save(doc, error);
}

bool writeExport(const fs::path& file, const StoredRows& rows, const StoredBluetooth& bluetooth, std::string* error) {
  IniFile ini(file);
  IniDocument doc = ini.load();
  doc.set(kUtility, kVersionKey, kVersion);
  setRowsAndBluetooth(doc, rows, bluetooth);
  return ini.save(doc, error);
}

std::optional<ImportedSettings> readImport(const fs::path& file) {
  const IniDocument doc = IniFile(file).load();
  // A missing file or an empty or missing version gives nothing; any non-empty version is
  // accepted.
  if (doc.getString(kUtility, kVersionKey, "").empty()) return std::nullopt;
  return ImportedSettings{readRows(doc), readBluetooth(doc)};
}

AdjustmentTexts readAdjustmentTexts(const UtilityPaths& paths, std::string_view printerName) {
  const auto file = paths.configToRead(printerName);
  // Neither file exists, so all three texts are empty.
  if (!file) return {};
  // Only the chosen file is read, so once a printer file exists, adjustment values in the base
  // file are ignored.
  const IniDocument doc = IniFile(*file).load();
  return {adjustmentText(doc, "AdWidth"), adjustmentText(doc, "AdLength"), adjustmentText(doc, "AdTear")};
}

bool writeAdjustmentTexts(const UtilityPaths& paths, std::string_view printerName, const std::string& width,
                          const std::string& length, const std::string& tear, std::string* error) {
  // Always writes the printer file, even when reading fell back to the base file, and leaves the
  // base file unchanged.
  IniFile ini(paths.printerConfig(printerName));
  IniDocument doc = ini.load();
  doc.set(kAdjustment, "AdWidth", storedText(width));
  doc.set(kAdjustment, "AdLength", storedText(length));
  doc.set(kAdjustment, "AdTear", storedText(tear));
  return ini.save(doc, error);
}

std::int64_t readUnitSetting(const UtilityPaths& paths) {
  // Gives 0xFFFF when the base file or the key is missing.
  return IniFile(paths.baseConfig()).getInt(kUtility, "Unit", 0xFFFF);
}

std::pair<std::uint8_t, std::uint8_t> readBaseCodes(const UtilityPaths& paths) {
  // Taken from the base file even when a printer file exists.
  const InterfaceKeys k = readInterfaceKeys(IniFile(paths.baseConfig()).load());
  return {k.seriesCode, k.modelCode};
}

}  // namespace tessel::utility

/*
 * Reads the printer's facts for the driver through spooler and engine calls on the one printer
 * handle given at construction. Most queries go through queryBuffer, whose empty result is treated
 * as failure, then cast the returned bytes to the matching info record and copy out the fields
 * they need. Named values, from the printer's data or from a registry key, share readValue, which
 * asks for the size first and then the data, and turns the bytes into a typed value. The locale
 * combines the engine's current code page with the user's measurement setting read the same way.
 */
#include "contracts/spooler_query.h"
#include "print_system_store.h"

#include <algorithm>

#include "common/byte_writer.h"
#include "platform/code_page.h"
#include "platform/last_error.h"

namespace tessel::driver {
namespace {

using contracts::queryBuffer;

constexpr std::string_view kInternationalKey = "HKCU\\Control Panel\\International";
constexpr std::string_view kMeasureValue = "iMeasure";  // "0" metric, "1" US
constexpr std::string_view kDriverSubfolder = "3";

// A null string pointer in an info record becomes an empty string instead of being converted.
std::string utf8(const char16_t* s) { return s ? platform::utf16ToUtf8(s) : std::string(); }

// A device mode is copied out only when both its pointer and its size are set; a null pointer or a
// zero size gives nothing.
std::optional<std::vector<std::uint8_t>> devModeBytes(const void* devMode, uint32_t size) {
  if (!devMode || size == 0) return std::nullopt;
  const auto* bytes = static_cast<const std::uint8_t*>(devMode);
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

// A registry-style value read with the (size, then data) protocol.
template <typename Read>
std::optional<platform::TypedValue> readValue(Read read) {
  // The first call passes no buffer to learn the type and the size needed; either success or the
  // more-data error lets the read go on.
  uint32_t type = 0, needed = 0;
  const uint32_t first = read(&type, nullptr, 0u, &needed);
  if (first != platform::kErrorSuccess && first != PS_ERROR_MORE_DATA) return std::nullopt;
  std::vector<std::uint8_t> data(needed);
  // A value of zero bytes skips the second call and continues with empty data.
  if (needed > 0 && read(&type, data.data(), needed, &needed) != platform::kErrorSuccess) return std::nullopt;
  // The second call may report fewer bytes than the first asked for, so the data is trimmed to
  // that count and never grows.
  data.resize(std::min<std::size_t>(data.size(), needed));
  switch (type) {
    case PS_REG_DWORD:
      // A DWORD whose data is not exactly four bytes is kept as binary rather than read as a
      // number.
      if (data.size() != 4) return platform::TypedValue::ofBinary(std::move(data));
      return platform::TypedValue::ofDword(loadU32(data, 0));
    case PS_REG_SZ: {
      std::u16string text;
      // Bytes pair up as little-endian UTF-16 units and stop at the first zero unit; for example
      // 41 00 42 00 00 00 gives "AB", and an odd trailing byte is ignored.
      for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == 0) break;
        text.push_back(c);
      }
      return platform::TypedValue::ofString(platform::utf16ToUtf8(text));
    }
    default: return platform::TypedValue::ofBinary(std::move(data));
  }
}

}  // namespace

std::optional<platform::PrinterInfo> PrintSystemStore::printer() const {
  const auto printerInfo =
      queryBuffer([&](void* b, uint32_t s, uint32_t* n) { return GetPrinterW(printer_, PS_PRINTER_INFO_5, b, s, n); });
  const auto driverInfo =
      queryBuffer([&](void* b, uint32_t s, uint32_t* n) { return GetPrinterDriverW(printer_, nullptr, PS_DRIVER_INFO_2, b, s, n); });
  // Both the printer record and the driver record are required, so a failure of either query gives
  // no printer info.
  if (printerInfo.empty() || driverInfo.empty()) return std::nullopt;
  const auto* info5 = reinterpret_cast<const PsPrinterInfo5*>(printerInfo.data());
  const auto* info2 = reinterpret_cast<const PsDriverInfo2*>(driverInfo.data());
  platform::PrinterInfo info;
  // The info records' strings are converted to UTF-8 while the buffers that hold them are still in
  // scope.
  info.name = utf8(info5->printerName);
  info.port = utf8(info5->portName);
  info.attributes = info5->attributes;
  info.driverName = utf8(info2->name);
  info.dataFile = utf8(info2->dataFile);
  return info;
}

std::optional<std::vector<std::uint8_t>> PrintSystemStore::storedDevMode() const {
  const auto buffer = queryBuffer([&](void* b, uint32_t s, uint32_t* n) { return GetPrinterW(printer_, PS_PRINTER_INFO_2, b, s, n); });
  if (buffer.empty()) return std::nullopt;
  const auto* info = reinterpret_cast<const PsPrinterInfo2*>(buffer.data());
  // The stored device mode comes from info level 2, the per-user one below from level 9.
  return devModeBytes(info->devMode, info->devModeSize);
}

std::optional<std::vector<std::uint8_t>> PrintSystemStore::userDevMode() const {
  const auto buffer = queryBuffer([&](void* b, uint32_t s, uint32_t* n) { return GetPrinterW(printer_, PS_PRINTER_INFO_9, b, s, n); });
  if (buffer.empty()) return std::nullopt;
  const auto* info = reinterpret_cast<const PsPrinterInfo9*>(buffer.data());
  return devModeBytes(info->devMode, info->devModeSize);
}

std::optional<platform::TypedValue> PrintSystemStore::printerData(std::string_view value) const {
  const std::u16string name = platform::utf8ToUtf16(value);
  return readValue([&](uint32_t* type, void* data, uint32_t size, uint32_t* needed) {
    return GetPrinterDataW(printer_, name.c_str(), type, data, size, needed);
  });
}

std::optional<platform::TypedValue> PrintSystemStore::registryValue(std::string_view keyPath,
                                                                    std::string_view value) const {
  const std::u16string key = platform::utf8ToUtf16(keyPath);
  const std::u16string name = platform::utf8ToUtf16(value);
  return readValue([&](uint32_t* type, void* data, uint32_t size, uint32_t* needed) {
    return PsRegGetValueW(key.c_str(), name.c_str(), type, data, size, needed);
  });
}

std::filesystem::path PrintSystemStore::driverSubdirectory() const {
  const auto buffer = queryBuffer([&](void* b, uint32_t s, uint32_t* n) {
    return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, b, s, n);
  });
  if (buffer.empty()) return {};
  // An empty path comes back when the directory query fails; otherwise the fixed subfolder is
  // appended to the returned directory.
  return std::filesystem::path(utf8(reinterpret_cast<const char16_t*>(buffer.data()))) / kDriverSubfolder;
}

platform::Locale PrintSystemStore::locale() const {
  platform::Locale locale;
  locale.ansiCodePage = EngGetCurrentCodePage();
  if (const auto measure = registryValue(kInternationalKey, kMeasureValue)) {
    // The measurement system is set only when the value exists as a string or a DWORD; a string
    // counts as 1 only when it is exactly "1", and any other value gives 0.
    if (measure->type == platform::TypedValue::Type::String) locale.measurementSystem = measure->text == "1" ? 1 : 0;
    else if (measure->type == platform::TypedValue::Type::Dword) locale.measurementSystem = measure->dword == 1 ? 1 : 0;
  }
  return locale;
}

}  // namespace tessel::driver

/*
 * Builds one printer's device settings in a fixed order: locate and load its paper table, read the
 * user paper file and the per-user device mode, and build the default device mode from the table
 * and the defaults file. Then it merges the stored device mode, and finally an incoming one, into
 * that default. Every paper look-up goes through choices(), which bundles the table entries, the
 * user papers, the per-user default and the paper of storedDevMode as the fallback code. The value
 * of storedDevMode during each merge therefore decides which paper a failed look-up falls back to.
 */
#include "driver/settings/device_settings.h"

#include "four_byte_value.h"
#include "platform/code_page.h"
#include "platform/files.h"

namespace tessel::driver {
namespace {

// Stores the message only when the caller passed an error slot; the result is always false.
bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

std::uint32_t setMediaValue(const PrinterStore& store) {
  return fourByteValue(store.printerData(kSetMediaValue)).value_or(0);
}

}  // namespace

// Only a buffer of at least kDevModeSize bytes whose public size, private size and private tag all
// match this driver's layout is accepted, so other drivers' device modes yield nothing.
std::optional<DriverDevMode> ownDevMode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kDevModeSize) return std::nullopt;
  DriverDevMode dm(bytes);
  if (dm.dmSize() != kDevModePublicSize || dm.dmDriverExtra() != kDevModePrivateSize || !dm.hasPrivateTag())
    return std::nullopt;
  return dm;
}

// The user default is a pointer into this object's own optional, so the returned choices must not
// outlive these settings.
PaperChoices DeviceSettings::choices() const {
  return PaperChoices{table.entries, userPapers, userDefault ? &*userDefault : nullptr, storedDevMode.dmPaperSize()};
}

PaperSelection DeviceSettings::selection() const { return lookUpPaper(devMode, choices()); }

// A negative index counts as 0 and is taken from the device mode's entry base; an index past the
// array gives the last entry, the end marker when the table was derived normally.
const PaperEntry& DeviceSettings::entry(const PaperSelection& s) const {
  const std::size_t i = devMode.entryBase() + static_cast<std::size_t>(std::max(0, s.index));
  return i < table.entries.size() ? table.entries[i] : table.entries.back();
}

// Nothing for userIndex -1 or for an index beyond the user papers actually read.
const UserPaperRecord* DeviceSettings::userPaper(const PaperSelection& s) const {
  if (s.userIndex < 0 || static_cast<std::size_t>(s.userIndex) >= userPapers.size()) return nullptr;
  return &userPapers[static_cast<std::size_t>(s.userIndex)];
}

std::optional<DeviceSettings> enableDeviceSettings(const platform::SystemRoot& root, std::string_view printer,
                                                   std::optional<std::span<const std::uint8_t>> incoming,
                                                   std::string* error, bool* incomingRejected) {
  if (!root.printer(printer)) {
    if (incomingRejected) *incomingRejected = false;
    fail(error, "no printer named " + std::string(printer));
    return std::nullopt;
  }
  return enableDeviceSettings(RootPrinterStore(root, printer), incoming, error, incomingRejected);
}

std::optional<DeviceSettings> enableDeviceSettings(const PrinterStore& store,
                                                   std::optional<std::span<const std::uint8_t>> incoming,
                                                   std::string* error, bool* incomingRejected) {
  // Cleared first so that every early failure reports the incoming device mode as not rejected.
  if (incomingRejected) *incomingRejected = false;
  const auto info = store.printer();
  if (!info) {
    fail(error, "the printer is unknown");
    return std::nullopt;
  }
  DeviceSettings s;
  s.printerName = info->name;
  const auto dir = store.driverSubdirectory();
  auto source = paperTableSource(dir, *info, error);
  if (!source) return std::nullopt;
  s.source = *source;
  auto table = loadPaperTable(s.source, error);
  if (!table) return std::nullopt;
  s.table = std::move(*table);

  // The name is matched without regard to case; when no file matches, the plain path is read and
  // yields no user papers.
  s.userPapers = readUserPaperFile(platform::findFileNoCase(dir, std::string(kUserPaperFileName))
                                       .value_or(dir / std::string(kUserPaperFileName)));
  if (auto bytes = store.userDevMode()) s.userDefault = ownDevMode(*bytes);
  s.printer.attributes = info->attributes;
  s.printer.setMedia = setMediaValue(store);

  DefaultsContext context;
  context.printerName = platform::utf8ToUtf16(info->name);
  context.locale = store.locale();
  context.defaultsFile =
      platform::findFileNoCase(dir, std::string(kDefaultsFileName)).value_or(dir / std::string(kDefaultsFileName));
  context.userPapers = s.userPapers;
  s.devMode = buildDefaultDevMode(context, s.table);

  s.storedDevMode = s.devMode;  // the fallback paper while the stored one is merged
  if (auto stored = store.storedDevMode()) {
    // storedPaper is kept only for a stored device mode in this driver's own format, but the raw
    // bytes are merged either way.
    if (auto own = ownDevMode(*stored)) s.storedPaper = own->dmPaperSize();
    mergeDevMode(s.devMode, *stored, s.printer, s.choices());
  }
  // From here the merged stored result is the fallback paper for the incoming merge and for later
  // look-ups.
  s.storedDevMode = s.devMode;
  // A rejected incoming device mode still returns the settings; only the flag reports it.
  if (incoming && !mergeDevMode(s.devMode, *incoming, s.printer, s.choices()) && incomingRejected)
    *incomingRejected = true;
  s.printTimeout = printTimeout(store, &s.devMode);
  return s;
}

// Merges into the current device mode, not into rebuilt defaults, with the stored device mode kept
// from enabling as the fallback.
bool resetDeviceSettings(DeviceSettings& settings, std::span<const std::uint8_t> incoming) {
  return mergeDevMode(settings.devMode, incoming, settings.printer, settings.choices());
}

}  // namespace tessel::driver

// The settings of one device as device enable makes them: the paper table
// and user papers of the printer, the default device mode with the printer's
// stored device mode merged into it, then the application's device mode, the
// selected paper entry and "Print TimeOut".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "driver/settings/devmode_builder.h"
#include "driver/settings/page_geometry.h"
#include "driver/settings/print_timeout.h"
#include "driver/settings/printer_store.h"
#include "driver/settings/paper_lookup.h"
#include "driver/settings/paper_table.h"
#include "driver/settings/user_papers.h"
#include "platform/system_root.h"

namespace tessel::driver {

// The printer data value that names the paper whose media definition is sent.
inline constexpr std::string_view kSetMediaValue = "SetMedia";

struct DeviceSettings {
  std::string printerName;  // UTF-8
  PaperTableSource source;
  PaperTable table;
  UserPapers userPapers;
  std::optional<DriverDevMode> userDefault;  // the per-user default device mode, when usable
  PrinterState printer;
  DriverDevMode devMode;        // the current device mode
  DriverDevMode storedDevMode;  // as it stood after merging the printer's stored device mode
  // The paper of the printer's stored device mode as stored, when the printer
  // has one of ours; the built default that stands in for a missing one does
  // not count.
  std::optional<int> storedPaper;
  std::uint32_t printTimeout = kDefaultPrintTimeout;

  // The look-up inputs over this object's own members.
  PaperChoices choices() const;
  // The entry to print with, and the user paper when one is selected.
  PaperSelection selection() const;
  const PaperEntry& entry(const PaperSelection& s) const;
  const UserPaperRecord* userPaper(const PaperSelection& s) const;
};

// A per-user or stored device mode of this driver, read as a whole record:
// nothing unless it is at least 492 bytes with public size 220, private size
// 272 and the private tag.
std::optional<DriverDevMode> ownDevMode(std::span<const std::uint8_t> bytes);

// Device enable: nothing, with `error`, when the printer is unknown or its
// paper table cannot be loaded. An incoming device mode that fails the merge
// leaves the device mode as built from the stored one (`incomingRejected`).
std::optional<DeviceSettings> enableDeviceSettings(const PrinterStore& store,
                                                   std::optional<std::span<const std::uint8_t>> incoming,
                                                   std::string* error = nullptr, bool* incomingRejected = nullptr);
// The same for a printer of a system root.
std::optional<DeviceSettings> enableDeviceSettings(const platform::SystemRoot& root, std::string_view printer,
                                                   std::optional<std::span<const std::uint8_t>> incoming,
                                                   std::string* error = nullptr, bool* incomingRejected = nullptr);

// Merges another device mode into existing settings (device reset).
bool resetDeviceSettings(DeviceSettings& settings, std::span<const std::uint8_t> incoming);

}  // namespace tessel::driver

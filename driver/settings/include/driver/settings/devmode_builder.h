// Building the driver's default device mode (from its own defaults, the
// paper table header and the defaults file "beQMV73.dat") and merging a
// device mode that an application or the spooler hands in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "driver/settings/driver_devmode.h"
#include "driver/settings/paper_lookup.h"
#include "driver/settings/paper_table.h"
#include "driver/settings/user_papers.h"
#include "platform/system_root.h"

namespace tessel::driver {

inline constexpr std::string_view kDefaultsFileName = "beQMV73.dat";
inline constexpr std::string_view kDefaultsSection = "Default Setting";

// What building the default needs besides the paper table.
struct DefaultsContext {
  std::u16string printerName;
  platform::Locale locale;                // measurement system, ANSI code page
  std::filesystem::path defaultsFile;     // may be missing
  std::span<const UserPaperRecord> userPapers;
};

// What the merge reads about the printer.
struct PrinterState {
  std::optional<std::uint32_t> attributes;  // nothing when they cannot be read
  std::uint32_t setMedia = 0;               // printer data "SetMedia"
};

// The defaults, then the table header and its default paper, then the
// defaults file.
DriverDevMode buildDefaultDevMode(const DefaultsContext& context, const PaperTable& table);

// The fixed defaults alone (no table, no defaults file).
DriverDevMode baseDefaultDevMode(const std::u16string& printerName, const platform::Locale& locale);

// Applies one paper record (entry `entryNumber`) to the device mode: paper
// code unless `keepCode`, width, length and feed for fixed-length papers,
// entry numbers and labels.
void applyPaperRecord(DriverDevMode& dm, const QldPaperRecord& record, int entryNumber, std::uint8_t headerKind,
                      bool keepCode);

// Merges an incoming device mode (any size; only its declared public and
// private sizes are read, within the bytes given). False, leaving `current`
// as it was, when the record is unusable: an unknown public size without a
// dmSpecVersion, fewer bytes than it declares, or a nonzero entry base.
bool mergeDevMode(DriverDevMode& current, std::span<const std::uint8_t> incoming, const PrinterState& printer,
                  const PaperChoices& choices);

}  // namespace tessel::driver

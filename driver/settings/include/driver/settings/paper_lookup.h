// Which paper entry a device mode prints on: the paper look-up that every
// page-level step calls, and the user-defined-size match that the merge of a
// device mode also uses.
#pragma once

#include <optional>
#include <span>

#include "driver/settings/driver_devmode.h"
#include "driver/settings/paper_entry.h"
#include "driver/settings/user_papers.h"

namespace tessel::driver {

// What the look-ups search.
struct PaperChoices {
  std::span<const PaperEntry> entries;       // ends with the end marker
  std::span<const UserPaperRecord> userPapers;
  const DriverDevMode* userDefault = nullptr;  // the printer's per-user default device mode
  int fallbackCode = kPaperDefault;           // the printer's stored default paper code
};

struct PaperSelection {
  int index = 0;       // entry index relative to the entry base
  int userIndex = -1;  // 0-based user paper index, -1 when no user paper is selected
};

// The entry to print with (first match wins): the entry of dmPaperSize; for
// 256 the user-defined-size match; for a user paper code its base code's
// entry; the per-user default device mode's paper; the fallback code; 366;
// index 0. Only entries of the device mode's media class are searched (class
// 0 when the media request block asks for the option word).
PaperSelection lookUpPaper(const DriverDevMode& dm, const PaperChoices& choices);

// The user-defined-size match for a requested length and width (tenths of a
// millimetre; nothing when not given) within one media class. When
// `requireWideEnough`, the fall-back to the widest continuous entry is not
// taken.
PaperSelection matchUserDefinedSize(std::optional<int> length, std::optional<int> width, int mediaClass,
                                    const PaperChoices& choices, bool requireWideEnough);

// The index of the first entry (from the entry base) with this code and media
// class; nothing when none has.
std::optional<int> findEntry(std::span<const PaperEntry> entries, int code, int mediaClass);
// The index of the first entry with this code, whatever its media class.
std::optional<int> findEntryAnyClass(std::span<const PaperEntry> entries, int code);

// The entry whose width is reported for the media: a multi-label paper
// reports its single-label paper's width.
const PaperEntry& mediaWidthEntry(std::span<const PaperEntry> entries, const PaperEntry& entry);

// The media class that look-ups use for this device mode.
int lookupMediaClass(const DriverDevMode& dm);

}  // namespace tessel::driver

// Reading the model's preset paper table through the paper table library:
// load "QMV74i3.dll" from subfolder 3 of the printer driver directory,
// initialise it (narrow-character entry), open "QMV74ad.qld", read the header
// and the kind-1 records, close, unload.
#pragma once

#include <optional>
#include <string>

#include "contracts/qld_table.h"
#include "devcaps/paper_groups.h"

namespace tessel::platform {
class SystemRoot;
}

namespace tessel::devcaps {

inline constexpr const char* kPaperTableLibrary = "QMV74i3.dll";
inline constexpr const char* kPresetTable = "QMV74ad.qld";
inline constexpr std::size_t kMaxNarrowPath = 259;

// Reads header and records through an initialised function table and builds
// the groups. Nothing, with `error` naming the file and the step, on any
// failure; the handle is closed in every case once opened.
std::optional<PaperGroups> readPaperGroups(const qld::QldTable& table, const std::string& tablePath,
                                           unsigned codePage, std::string* error = nullptr);

// The whole load from a system root.
std::optional<PaperGroups> loadPaperGroups(const platform::SystemRoot& root, std::string* error = nullptr);

}  // namespace tessel::devcaps

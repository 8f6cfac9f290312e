// Loading a compiled paper table through the paper table library
// ("QMV73i6.dll" in subfolder "3" of the printer driver directory), and the
// paper entries derived from its records.
//
// Calling order: load the library, initialise its function table, open the
// table, read the header, read the records (asking for the size first),
// close, unload. Nothing stays loaded between calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "driver/settings/paper_entry.h"
#include "driver/settings/qld_records.h"

namespace tessel::platform {
class SystemRoot;
struct PrinterInfo;
}  // namespace tessel::platform

namespace tessel::driver {

inline constexpr std::string_view kPaperTableLibraryName = "QMV73i6.dll";

// The header, the records as adjusted at load time, and one entry per record
// plus the end marker.
struct PaperTable {
  QldHeader header;
  std::vector<QldPaperRecord> records;
  PaperEntries entries;

  std::size_t recordCount() const { return records.size(); }
};

// Where a printer's paper table comes from.
struct PaperTableSource {
  std::filesystem::path library;  // the paper table library (system name, "....dll")
  std::filesystem::path table;    // the compiled table (".qld")
};

// The library in the driver subfolder and the printer's data file, which is a
// file of that subfolder (only its file name is used; names compare without
// regard to case). Nothing, with `error`, when the printer has no data file.
std::optional<PaperTableSource> paperTableSource(const std::filesystem::path& driverSubdirectory,
                                                 const platform::PrinterInfo& printer, std::string* error = nullptr);
std::optional<PaperTableSource> paperTableSource(const platform::SystemRoot& root, const platform::PrinterInfo& printer,
                                                 std::string* error = nullptr);

// Loads the header and the kind-5 records, applies the position adjustments
// and derives the entries. Nothing, with `error` naming the file and what
// failed, when the library, an entry point or the table is missing, a call
// fails, the header kind is 255 or the records are malformed.
std::optional<PaperTable> loadPaperTable(const PaperTableSource& source, std::string* error = nullptr);

// The 127-byte media definitions (kind 6) of the table, read afresh.
std::optional<std::vector<std::vector<std::uint8_t>>> loadMediaBlobs(const PaperTableSource& source,
                                                                       std::string* error = nullptr);

// The position adjustments of one record (across: width grows, or the
// printable area shifts within the room; along: fixed-length paper grows).
void applyPositionAdjustments(QldPaperRecord& record);
// One entry per record (records already adjusted) plus the end marker.
PaperEntries derivePaperEntries(const QldHeader& header, const std::vector<QldPaperRecord>& records);
// Adjusts the records in place and derives the entries.
PaperTable makePaperTable(const QldHeader& header, std::vector<QldPaperRecord> records);

}  // namespace tessel::driver

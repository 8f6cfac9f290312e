// Database LX3 files (data kind 0x0200): a comma-separated database stored
// for the printer, which looks rows up by their first cell through an index.
#pragma once

#include <filesystem>

#include "csv_table.h"
#include "template_lx3.h"

namespace tessel::tmplconv {

inline constexpr std::size_t kMaxDatabaseRows = 65000;
inline constexpr std::size_t kMaxDatabaseColumns = 100;

// The bytes of the LX3 file of a database already read (rows and columns
// beyond the limits are cut silently); `codePage` is the host's ANSI code
// page. The header is not finished. Built in the table's storage when it has
// the room.
std::vector<std::uint8_t> databaseContent(CsvTable table, std::uint16_t codePage);

// The room a database text of `textSize` bytes needs in front of it to be
// converted in place by databaseFromText.
std::size_t databaseLeadingRoom(std::size_t textSize);
// Builds the LX3 file of a database (header not finished) from its text,
// which `buffer` holds from `textAt` on, in one pass over the buffer itself:
// each row record is written, behind the text still to read, as its cells
// are read. With less room than databaseLeadingRoom asks for, room is made
// first. `mayHoldSections` tells whether the text holds a "[".
std::vector<std::uint8_t> databaseFromText(std::vector<std::uint8_t> buffer, std::size_t textAt,
                                           std::uint16_t codePage, bool* mayHoldSections = nullptr);

// Reads the database and builds its finished LX3 file. An unreadable database
// gives error 1 and a file with no rows; memory running out gives error 6
// and no file.
ConversionResult convertDatabase(const std::filesystem::path& database, std::uint16_t codePage);

}  // namespace tessel::tmplconv

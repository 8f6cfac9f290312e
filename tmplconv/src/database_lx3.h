// Database LX3 files (data kind 0x0200): a comma-separated database stored
// for the printer, which looks rows up by their first cell through an index.
#pragma once

#include <filesystem>
#include <span>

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
// The capacity of a buffer in which databaseFileFromText converts a text
// of `textSize` bytes without moving it (only what is written is touched).
std::size_t databaseCapacity(std::size_t textSize);

// A database LX3 file as built in one pass: its front (header, the table's
// fields and the index) and its rows (with the padding) lie apart in one
// buffer, the rows from its start; the file is the front, then the rows.
struct DatabaseFile {
  std::vector<std::uint8_t> buffer;
  std::size_t frontAt = 0;
  std::size_t frontSize = 0;
  std::size_t rowsSize = 0;

  std::span<std::uint8_t> front() { return {buffer.data() + frontAt, frontSize}; }
  std::span<std::uint8_t> rows() { return {buffer.data(), rowsSize}; }
  // The file's bytes in one piece.
  std::vector<std::uint8_t> contiguous() &&;
};

// Builds the LX3 file of a database (header not finished) from its text,
// which `buffer` holds from `textAt` on, in one pass over the buffer itself:
// each row record is written, behind the text still to read, as its cells
// are read. With less room than databaseLeadingRoom asks for, room is made
// first. `mayHoldSections` tells whether the text holds a "[".
DatabaseFile databaseFileFromText(std::vector<std::uint8_t> buffer, std::size_t textAt, std::uint16_t codePage,
                                  bool* mayHoldSections = nullptr);
// The same in one piece.
std::vector<std::uint8_t> databaseFromText(std::vector<std::uint8_t> buffer, std::size_t textAt,
                                           std::uint16_t codePage, bool* mayHoldSections = nullptr);

// Reads the database and builds its finished LX3 file in parts (see
// DatabaseFile), to be written as they lie. Errors as convertDatabase's.
struct DatabaseConversion {
  int error = 0;
  bool created = false;  // a file is to be written
  DatabaseFile file;
};
DatabaseConversion convertDatabaseInParts(const std::filesystem::path& database, std::uint16_t codePage);

// Reads the database and builds its finished LX3 file. An unreadable database
// gives error 1 and a file with no rows; memory running out gives error 6
// and no file.
ConversionResult convertDatabase(const std::filesystem::path& database, std::uint16_t codePage);

}  // namespace tessel::tmplconv

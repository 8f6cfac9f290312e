// Comma-separated databases linked to templates: the cells of the file as one
// flat list, the column count from the first record, and the record count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessel::tmplconv {

// The cells' text lies back to back at the start of `storage` (which may
// hold more behind it, and room for building a file in place).
struct CsvTable {
  std::vector<std::uint8_t> storage;
  std::vector<std::uint32_t> ends;  // one past each cell in storage, file order
  std::size_t columns = 0;          // cells of the first record
  std::size_t records = 0;          // all records, the column names included
  bool mayHoldSections = true;      // the text holds a "[" (so perhaps an INI section)
  bool mayHoldCarriageReturn = true;  // a cell may hold a "\r" (one not paired with a "\n")

  std::size_t cellCount() const { return ends.size(); }
  std::size_t cellStart(std::size_t i) const { return i == 0 ? 0 : ends[i - 1]; }
  std::string_view cellAt(std::size_t i) const;
  // Cell (r, c); beyond the list an empty cell.
  std::string_view cell(std::size_t record, std::size_t column) const;
  // Index of the first column named `name` (byte for byte), or nothing.
  std::optional<std::size_t> columnIndex(std::string_view name) const;
  // Appends a cell (tables made by hand).
  void addCell(std::string_view text);
  std::vector<std::string> cellTexts() const;
};

// Reads a database text (line ends "\r\n" read as "\n"). A record without a
// comma that holds "[Template]" ends the database.
CsvTable parseCsv(std::string_view text);
// The same over a buffer that holds the text and becomes the table's
// storage: the cells are unescaped in place, in one pass.
CsvTable parseCsvInPlace(std::vector<std::uint8_t> text);
// Nothing when the file cannot be opened. `capacityFor(file size)` bytes of
// room are reserved in the storage (see readFileReserving).
std::optional<CsvTable> readCsv(const std::filesystem::path& path, std::size_t (*capacityFor)(std::size_t) = nullptr);

// The cells of one record (without its line end handling beyond the rules).
std::vector<std::string> splitCsvRecord(std::string_view record);

}  // namespace tessel::tmplconv

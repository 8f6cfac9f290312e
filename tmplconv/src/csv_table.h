// Comma-separated databases linked to templates: the cells of the file as one
// flat list, the column count from the first record, and the record count.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessel::tmplconv {

struct CsvTable {
  std::vector<std::string> cells;  // file order
  std::size_t columns = 0;         // cells of the first record
  std::size_t records = 0;         // all records, the column names included

  // Cell (r, c); beyond the list an empty cell.
  const std::string& cell(std::size_t record, std::size_t column) const;
  // Index of the first column named `name` (byte for byte), or nothing.
  std::optional<std::size_t> columnIndex(std::string_view name) const;
};

// Reads a database text (line ends "\r\n" read as "\n"). A record without a
// comma that holds "[Template]" ends the database.
CsvTable parseCsv(std::string_view text);
// Nothing when the file cannot be opened.
std::optional<CsvTable> readCsv(const std::filesystem::path& path);

// The cells of one record (without its line end handling beyond the rules).
std::vector<std::string> splitCsvRecord(std::string_view record);

}  // namespace tessel::tmplconv

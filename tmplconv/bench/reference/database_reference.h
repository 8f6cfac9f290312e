// The database conversion as it was before it read in place: the yardstick
// of the database benchmark and of the comparison test. Same inputs, same
// outputs as parseCsv and databaseContent (but for the conversion time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "template_lx3.h"

namespace tessel::tmplconv::reference {

struct Table {
  std::vector<std::string> cells;
  std::size_t columns = 0;
  std::size_t records = 0;
  const std::string& cell(std::size_t record, std::size_t column) const {
    static const std::string empty;
    const std::size_t at = record * columns + column;
    return at < cells.size() ? cells[at] : empty;
  }
};

std::vector<std::string> splitCsvRecord(std::string_view record);
Table parseCsv(std::string_view text);
std::vector<std::uint8_t> databaseContent(const Table& table, std::uint16_t codePage);
ConversionResult convertDatabase(const std::filesystem::path& database, std::uint16_t codePage);

}  // namespace tessel::tmplconv::reference

// Fuzzes the database reader and the database LX3 writer: any bytes must read
// into a consistent table and convert without a fault, in a buffer of its own,
// in place and in one pass over the text.
#include <cstdint>
#include <string_view>
#include <vector>

#include "csv_table.h"
#include "database_lx3.h"

using namespace tessel::tmplconv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CsvTable table = parseCsv(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::size_t bytes = table.cellCount() ? table.ends.back() : 0;
  if (bytes > size) __builtin_trap();  // cells never hold more than the file
  if (table.records > size + 1) __builtin_trap();
  (void)table.columnIndex("Name");
  const auto file = databaseContent(std::move(table), 1252);
  if (file.size() < 148 || file.size() % 2) __builtin_trap();
  // Read with room behind the text (as a database file is), the file is
  // built over the text in place and must come out the same size.
  std::vector<std::uint8_t> text(data, data + size);
  text.reserve(4 * size + 4096);
  if (databaseContent(parseCsvInPlace(std::move(text)), 1252).size() != file.size()) __builtin_trap();
  // In one pass over the text, with just the room it asks for in front.
  std::vector<std::uint8_t> read(databaseLeadingRoom(size), 0);
  read.insert(read.end(), data, data + size);
  if (databaseFromText(std::move(read), databaseLeadingRoom(size), 1252).size() != file.size()) __builtin_trap();
  return 0;
}

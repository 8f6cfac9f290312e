// Database reading and the database LX3 content against their earlier,
// plainer implementation (kept with the benchmark): on random texts made of
// the bytes that matter to the reading rules (commas, quotes, line feeds,
// carriage returns, "[Template]"), in cells shorter and longer than the
// sixteen bytes the reader scans at once, both give the same cells and the
// same file (but for the conversion time), built in a buffer of its own or
// over the text read.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "csv_table.h"
#include "database_lx3.h"
#include "database_reference.h"

namespace tessel::tmplconv {
namespace {

std::string randomDatabase(std::mt19937& rng) {
  static const std::string kPieces[] = {",", "\"", "\"\"", "\n", "\r\n", "\r", "a", "bc", "[Template]",
                                        std::string(17, 'x'), std::string(40, 'y'), "\"q,\r\nr\"", " "};
  std::string text;
  const int pieces = static_cast<int>(rng() % 120);
  for (int i = 0; i < pieces; ++i) text += kPieces[rng() % std::size(kPieces)];
  return text;
}

// The LX3 content with the conversion time, which each build stamps anew,
// blanked.
std::vector<std::uint8_t> withoutTime(std::vector<std::uint8_t> content) {
  constexpr std::size_t kTimeAt = 136;
  for (std::size_t i = kTimeAt; i < kTimeAt + 8 && i < content.size(); ++i) content[i] = 0;
  return content;
}

TEST(DatabaseComparison, RandomTextsGiveTheSameCellsAndFile) {
  std::mt19937 rng(21);
  for (int n = 0; n < 3000; ++n) {
    const std::string text = randomDatabase(rng);
    SCOPED_TRACE(::testing::PrintToString(text));
    const CsvTable table = parseCsv(text);
    const reference::Table expected = reference::parseCsv(text);
    ASSERT_EQ(table.cellTexts(), expected.cells);
    ASSERT_EQ(table.columns, expected.columns);
    ASSERT_EQ(table.records, expected.records);
    const auto file = withoutTime(reference::databaseContent(expected, 1252));
    ASSERT_EQ(withoutTime(databaseContent(table, 1252)), file);
    // Read with room behind the text, the file is built over it in place.
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.reserve(4 * bytes.size() + 4096);
    ASSERT_EQ(withoutTime(databaseContent(parseCsvInPlace(std::move(bytes)), 1252)), file);
  }
}

}  // namespace
}  // namespace tessel::tmplconv

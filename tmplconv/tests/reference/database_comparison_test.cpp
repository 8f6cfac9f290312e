// Database reading and the database LX3 content against their earlier,
// plainer implementation (kept with the benchmark): on random texts made of
// the bytes that matter to the reading rules (commas, quotes, line feeds,
// carriage returns, "[Template]"), in cells shorter and longer than the
// sixteen bytes the reader scans at once, both give the same cells and the
// same file (but for the conversion time), built in a buffer of its own,
// over the table read or in one pass over the text.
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

// The text behind the room the one-pass conversion asks for, and no more.
std::vector<std::uint8_t> withLeadingRoom(const std::string& text) {
  std::vector<std::uint8_t> bytes(databaseLeadingRoom(text.size()), 0);
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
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
    // Converted in one pass over the text as a file is read.
    ASSERT_EQ(withoutTime(databaseFromText(withLeadingRoom(text), databaseLeadingRoom(text.size()), 1252)), file);
  }
}

TEST(DatabaseComparison, OnePassWithTheLeastRoom) {
  // Texts whose rows come out longer than they were read (one-byte line
  // ends before two-byte record ends, records cut from long lines, empty
  // cells the list does not reach), past the row limit: the rows written
  // behind the text still to read never overtake it.
  std::string manyShort, shifted = "A,B,C\n", longLines, pastTheLimit = "K,V\n", oneColumnCrLf;
  for (int r = 0; r < 70000; ++r) manyShort += std::to_string(r % 10) + "\n";
  for (int r = 0; r < 1000; ++r) shifted += (r % 3 ? "\n" : "x\n");
  for (int r = 0; r < 8; ++r) longLines += std::string(20000 + r, 'a' + r) + (r % 2 ? "\n" : "");
  for (int r = 0; r < 66000; ++r) pastTheLimit += "k,v,w\n";
  for (int r = 0; r < 66000; ++r) oneColumnCrLf += "\"\"\r\n";
  for (const std::string* text : {&manyShort, &shifted, &longLines, &pastTheLimit, &oneColumnCrLf}) {
    const auto expected = withoutTime(reference::databaseContent(reference::parseCsv(*text), 1252));
    const auto actual = withoutTime(databaseFromText(withLeadingRoom(*text), databaseLeadingRoom(text->size()), 1252));
    ASSERT_EQ(actual.size(), expected.size()) << text->substr(0, 20);
    ASSERT_TRUE(actual == expected) << text->substr(0, 20);
  }
}

}  // namespace
}  // namespace tessel::tmplconv

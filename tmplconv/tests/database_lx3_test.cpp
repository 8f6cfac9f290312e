// Databases: the reading rules of comma-separated files and the database LX3
// layout (index, row records, padding).
#include <gtest/gtest.h>

#include "common/byte_writer.h"
#include "csv_table.h"
#include "database_lx3.h"
#include "fixtures.h"
#include "lx3_file.h"

namespace tessel::tmplconv {
namespace {

std::vector<std::string> cellsOf(const std::string& text) { return parseCsv(text).cellTexts(); }

TEST(CsvReading, Rules) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string text;
    V cells;
  } cases[] = {
      {"plain", "Name,Price\nApple,100\n", V{"Name", "Price", "Apple", "100"}},
      {"crlf", "a,b\r\nc,d\r\n", V{"a", "b", "c", "d"}},
      {"quoted over lines", "k\n\"a,\nb\"\n", V{"k", "a,\nb"}},
      {"doubled quote", "\"say \"\"hi\"\"\",x\n", V{"say \"hi\"", "x"}},
      {"text around quotes dropped", "pre\"in\"post,next\n", V{"in", "next"}},
      {"blank line", "a\n\nb\n", V{"a", "", "b"}},
      {"template ends", "a,b\n[Template]\nc,d\n", V{"a", "b"}},
      {"template with comma is data", "[Template],x\n", V{"[Template]", "x"}},
      {"unclosed quote", "a,\"open\n", V{"a"}},
      {"last line without break", "a,b", V{"a", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(cellsOf(c.text), c.cells) << c.name;
}

TEST(CsvReading, ShortAndLongRowsShiftTheFlatList) {
  const CsvTable t = parseCsv("A,B,C\n1,2\n3,4,5,6\n");
  EXPECT_EQ(t.columns, 3u);
  EXPECT_EQ(t.records, 3u);
  EXPECT_EQ(t.cell(1, 2), "3");
  EXPECT_EQ(t.cell(2, 2), "6");
  EXPECT_EQ(t.cell(5, 0), "");  // beyond the list
  EXPECT_EQ(t.columnIndex("C"), 2u);
  EXPECT_FALSE(t.columnIndex("c"));
}

TEST(CsvReading, LongLinesAreReadInPieces) {
  // A physical line longer than 8191 bytes: the piece boundary ends a record
  // when its quotes are balanced.
  const std::string longCell(9000, 'x');
  const CsvTable t = parseCsv(longCell + ",y\n");
  ASSERT_EQ(t.records, 2u);
  EXPECT_EQ(t.cellAt(0), longCell.substr(0, 8191));
  // An open quote keeps reading the next pieces.
  const CsvTable q = parseCsv("\"" + longCell + "\",y\n");
  ASSERT_EQ(q.records, 1u);
  EXPECT_EQ(q.cellAt(0), longCell);
}

std::vector<std::uint8_t> bytesOf(std::initializer_list<std::string_view> parts) {
  std::vector<std::uint8_t> b;
  for (auto p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

TEST(DatabaseLx3, Layout) {
  const auto file = databaseContent(parseCsv("Name,Price\nApple,100\n"), 932);
  ASSERT_GE(file.size(), 148u);
  EXPECT_EQ(loadU16(file, 128), 932);
  EXPECT_EQ(loadU16(file, 130), 2);
  EXPECT_EQ(loadU32(file, 132), 2u);
  const std::uint32_t indexSize = loadU32(file, 144);
  using namespace std::string_view_literals;
  const auto index = bytesOf({"Name\t"sv, "\0\0\0\0\x0E\xF0"sv, "Apple\t"sv, "\x0C\0\0\0\x0E\xF0"sv});
  ASSERT_EQ(indexSize, index.size());
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 148, file.begin() + 148 + indexSize), index);
  const auto rows = bytesOf({"Name\tPrice\x0E\xF0"sv, "Apple\t100\x0E\xF0"sv});
  const auto rowsAt = file.begin() + 148 + indexSize;
  EXPECT_EQ(std::vector<std::uint8_t>(rowsAt, rowsAt + static_cast<std::ptrdiff_t>(rows.size())), rows);
  // 148 + 25 + 23 = 196: even, so nothing follows.
  EXPECT_EQ(file.size(), 148 + index.size() + rows.size());
}

TEST(DatabaseLx3, LineBreaksInCells) {
  // The key stops at the break; the record keeps it, a carriage return read
  // as a line feed.
  CsvTable t;
  t.addCell("a\rb");
  t.addCell("c");
  t.columns = 2;
  t.records = 1;
  const auto file = databaseContent(t, 1252);
  using namespace std::string_view_literals;
  EXPECT_EQ(loadU32(file, 144), 1u + 1 + 4 + 2);
  EXPECT_EQ(file[148], 'a');
  EXPECT_EQ(file[149], '\t');
  const auto rows = bytesOf({"a\nb\tc\x0E\xF0"sv});
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 156, file.begin() + 156 + 7), rows);
}

TEST(DatabaseLx3, Padding) {
  // One row of two cells (k and m bytes): 148 + index (k + 7) + row
  // (k + 1 + m + 2) = 158 + 2k + m. An odd length gets one zero, a multiple
  // of 256 two (k = 49, m = 0).
  for (std::size_t k = 0; k < 60; ++k) {
    for (std::size_t m = 0; m < 2; ++m) {
      CsvTable t;
      t.addCell(std::string(k, 'k'));
      t.addCell(std::string(m, 'm'));
      t.columns = 2;
      t.records = 1;
      const std::size_t content = 158 + 2 * k + m;
      const std::size_t expected = content + (content % 2) + (content % 256 == 0 ? 2 : 0);
      EXPECT_EQ(databaseContent(t, 1252).size(), expected) << k << "/" << m;
    }
  }
}

TEST(DatabaseLx3, CutAtTheLimits) {
  CsvTable t;
  t.columns = 120;
  t.records = 65010;
  for (std::size_t i = 0; i < t.columns * t.records; ++i) t.addCell("v");
  const auto file = databaseContent(t, 1252);
  EXPECT_EQ(loadU16(file, 130), 65000);
  EXPECT_EQ(loadU32(file, 132), 100u);
  const std::uint32_t indexSize = loadU32(file, 144);
  EXPECT_EQ(indexSize, 65000u * 8);
  // Each row: 100 cells of one byte, 99 tabs, the end mark.
  EXPECT_EQ(file.size() - 148 - indexSize, 65000u * 201);
}

TEST(DatabaseLx3, MissingDatabase) {
  testing::TempDir dir;
  const auto result = convertDatabase(dir / "none.csv", 1252);
  EXPECT_EQ(result.error, 1);
  EXPECT_EQ(loadU16(result.bytes, 130), 0);
  EXPECT_EQ(loadU32(result.bytes, 144), 0u);
  EXPECT_EQ(loadU16(result.bytes, lx3::kKindOffset), 0x0200);
}

TEST(DatabaseLx3, TemplateSectionNamesItsDatabase) {
  // A database that ends in a template section keeps the name it gives; one
  // without any section leaves the field empty.
  testing::TempDir dir;
  testing::writeText(dir / "with.csv", "Code,Name\nA,1\n[ template ]\nDatabaseFile=names.v2.csv\n");
  testing::writeText(dir / "without.csv", "Code,Name\nA,1\n");
  const auto with = convertDatabase(dir / "with.csv", 1252);
  const auto without = convertDatabase(dir / "without.csv", 1252);
  ASSERT_EQ(with.error, 0);
  ASSERT_EQ(without.error, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&with.bytes[lx3::kDatabaseNameOffset])), "names");
  EXPECT_EQ(without.bytes[lx3::kDatabaseNameOffset], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&without.bytes[lx3::kSourceNameOffset])), "without");
}

TEST(DatabaseLx3, BuiltInPlaceAsInACopy) {
  // The file built over the table's own storage (the way a database file is
  // converted) equals the one built from a copy of its cells: quoted cells,
  // carriage returns, short and long records, an empty cell at the end.
  std::string text = "Key,Name,Note\r\n";
  for (int r = 0; r < 300; ++r) {
    text += "K" + std::to_string(r) + (r % 7 == 0 ? ",\"a, \"\"b\"\"\r\nc\"" : ",plain") + (r % 5 == 0 ? "" : ",n") + "\r\n";
  }
  text += "last,";
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  bytes.reserve(4 * bytes.size() + 4096);
  CsvTable parsed = parseCsvInPlace(std::move(bytes));
  CsvTable copy;
  for (const auto& cell : parsed.cellTexts()) copy.addCell(cell);
  copy.columns = parsed.columns;
  copy.records = parsed.records;
  auto inPlace = databaseContent(std::move(parsed), 1252);
  auto copied = databaseContent(std::move(copy), 1252);
  ASSERT_EQ(inPlace.size(), copied.size());
  std::fill(inPlace.begin() + 136, inPlace.begin() + 144, 0);  // the time of writing
  std::fill(copied.begin() + 136, copied.begin() + 144, 0);
  EXPECT_EQ(inPlace, copied);
}

}  // namespace
}  // namespace tessel::tmplconv

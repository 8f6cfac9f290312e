#include "database_lx3.h"

#include <algorithm>
#include <new>

#include "common/byte_writer.h"
#include "lx3_file.h"
#include "platform/file_time.h"
#include "tmplconv/qmcn9265.h"

namespace tessel::tmplconv {
namespace {

constexpr std::uint8_t kRecordEnd[] = {0x0E, 0xF0};

// The index key of a row: its first cell up to the first line break.
std::string_view indexKey(std::string_view cell) {
  return cell.substr(0, std::min(cell.find_first_of("\r\n"), cell.size()));
}

void appendRowRecord(ByteWriter& out, const CsvTable& table, std::size_t row, std::size_t columns) {
  for (std::size_t c = 0; c < columns; ++c) {
    if (c) out.u8(0x09);
    const std::string& cell = table.cell(row, c);
    const std::size_t brk = cell.find_first_of("\r\n");
    if (brk != std::string::npos && cell[brk] == '\r') {
      out.text(std::string_view(cell).substr(0, brk));
      out.u8('\n');
      out.text(std::string_view(cell).substr(brk + 1));
    } else {
      out.text(cell);
    }
  }
  out.bytes(kRecordEnd);
}

std::size_t rowRecordLength(const CsvTable& table, std::size_t row, std::size_t columns) {
  std::size_t length = columns ? columns - 1 : 0;
  for (std::size_t c = 0; c < columns; ++c) length += table.cell(row, c).size();
  return length + sizeof kRecordEnd;
}

}  // namespace

std::vector<std::uint8_t> databaseContent(const CsvTable& table, std::uint16_t codePage) {
  const std::size_t rows = std::min(table.records, kMaxDatabaseRows);
  const std::size_t columns = std::min(table.columns, kMaxDatabaseColumns);
  std::size_t expected = kLx3HeaderSize + 24;
  for (std::size_t r = 0; r < rows; ++r) expected += table.cell(r, 0).size() + 7 + rowRecordLength(table, r, columns);
  std::vector<std::uint8_t> image = lx3HeaderImage();
  image.reserve(expected);
  ByteWriter out(std::move(image));
  out.u16(codePage);
  out.u16(static_cast<std::uint16_t>(rows));
  out.u32(static_cast<std::uint32_t>(columns));
  out.u64(platform::utcToLocalFileTime(platform::fileTimeNow()));

  const std::size_t indexSizeAt = out.size();
  out.u32(0);
  std::uint32_t offset = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    out.text(indexKey(table.cell(r, 0)));
    out.u8(0x09);
    out.u32(offset);
    out.bytes(kRecordEnd);
    offset += static_cast<std::uint32_t>(rowRecordLength(table, r, columns));
  }
  out.patchU32(indexSizeAt, static_cast<std::uint32_t>(out.size() - indexSizeAt - 4));

  for (std::size_t r = 0; r < rows; ++r) appendRowRecord(out, table, r, columns);

  const std::size_t length = out.size();
  if (length % 2) out.u8(0);
  if (length % 256 == 0) out.zeros(2);
  return out.take();
}

ConversionResult convertDatabase(const std::filesystem::path& database, std::uint16_t codePage) {
  ConversionResult result;
  try {
    const auto table = readCsv(database);
    if (!table) result.error = kErrDatabaseOpen;
    result.bytes = databaseContent(table ? *table : CsvTable{}, codePage);
    finishLx3(result.bytes, kKindDatabase, database);
    result.created = true;
  } catch (const std::bad_alloc&) {
    // Databases report every failure but an unopened file as error 6.
    result = ConversionResult{};
    result.error = kErrNoObjects;
  }
  return result;
}

}  // namespace tessel::tmplconv

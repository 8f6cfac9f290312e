// The database conversion as it was before it read in place: cells as one
// string each, a second copy of the text without carriage returns, the file
// built in a buffer of its own.
#include "database_reference.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_writer.h"
#include "database_lx3.h"
#include "lx3_file.h"
#include "platform/file_time.h"
#include "platform/files.h"
#include "tmplconv/qmcn9265.h"

namespace tessel::tmplconv::reference {

using tessel::ByteWriter;

namespace {

constexpr std::size_t kLinePiece = 8191;  // a physical line is read in pieces of this size

// The next piece of a physical line: up to and including "\n", at most 8191 bytes.
std::string_view nextPiece(std::string_view text, std::size_t& pos) {
  const std::size_t nl = text.find('\n', pos);
  std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
  end = std::min(end, pos + kLinePiece);
  const std::string_view piece = text.substr(pos, end - pos);
  pos = end;
  return piece;
}

}  // namespace

std::vector<std::string> splitCsvRecord(std::string_view record) {
  std::vector<std::string> cells;
  std::string s(record);
  s += ',';
  std::string_view rest(s);
  while (!rest.empty()) {
    const std::size_t at = rest.find_first_of(",\"");
    if (at == std::string_view::npos) break;
    if (rest[at] == ',') {
      std::string cell(rest.substr(0, at));
      if (at + 1 == rest.size() && !cell.empty() && cell.back() == '\n') cell.pop_back();
      cells.push_back(std::move(cell));
      rest.remove_prefix(at + 1);
      continue;
    }
    // A quoted cell: "" inside stands for one quote.
    std::string cell;
    std::size_t i = at + 1;
    bool closed = false;
    while (i < rest.size()) {
      if (rest[i] == '"') {
        if (i + 1 < rest.size() && rest[i + 1] == '"') {
          cell += '"';
          i += 2;
          continue;
        }
        closed = true;
        break;
      }
      cell += rest[i++];
    }
    if (!closed) break;
    cells.push_back(std::move(cell));
    const std::size_t comma = rest.find(',', i + 1);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return cells;
}

Table parseCsv(std::string_view raw) {
  // Text mode: "\r\n" reads as "\n". Copied in runs between the pairs.
  std::string text;
  text.reserve(raw.size());
  for (std::size_t from = 0; from < raw.size();) {
    std::size_t pair = raw.find("\r\n", from);
    if (pair == std::string_view::npos) pair = raw.size();
    text.append(raw.substr(from, pair - from));
    from = pair + 1;  // the "\n" of the pair starts the next run
  }

  Table table;
  // Every cell ends at a comma or a line end: room for all of them at once
  // spares the copies of a growing list.
  table.cells.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')) +
                      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::string record(nextPiece(text, pos));
    std::size_t quotes = static_cast<std::size_t>(std::count(record.begin(), record.end(), '"'));
    while (quotes % 2 == 1 && pos < text.size()) {
      const auto piece = nextPiece(text, pos);
      quotes += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '"'));
      record += piece;
    }
    if (record.find(',') == std::string::npos && record.find("[Template]") != std::string::npos) break;
    auto cells = splitCsvRecord(record);
    if (table.records == 0) table.columns = cells.size();
    ++table.records;
    for (auto& c : cells) table.cells.push_back(std::move(c));
  }
  return table;
}


namespace {

constexpr std::uint8_t kRecordEnd[] = {0x0E, 0xF0};

// The index key of a row: its first cell up to the first line break.
std::string_view indexKey(std::string_view cell) {
  return cell.substr(0, std::min(cell.find_first_of("\r\n"), cell.size()));
}

void appendRowRecord(ByteWriter& out, const Table& table, std::size_t row, std::size_t columns) {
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

std::size_t rowRecordLength(const Table& table, std::size_t row, std::size_t columns) {
  std::size_t length = columns ? columns - 1 : 0;
  for (std::size_t c = 0; c < columns; ++c) length += table.cell(row, c).size();
  return length + sizeof kRecordEnd;
}

}  // namespace

std::vector<std::uint8_t> databaseContent(const Table& table, std::uint16_t codePage) {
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
  auto bytes = tessel::platform::readFile(database);
  const Table table = bytes ? parseCsv(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))
                            : Table{};
  bytes.reset();
  result.bytes = databaseContent(table, codePage);
  finishLx3(result.bytes, kKindDatabase, database);
  return result;
}

}  // namespace tessel::tmplconv::reference

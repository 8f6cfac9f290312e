#include "database_lx3.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "common/byte_writer.h"
#include "lx3_file.h"
#include "platform/file_time.h"
#include "tmplconv/qmcn9265.h"

namespace tessel::tmplconv {
namespace {

constexpr std::uint8_t kRecordEnd[] = {0x0E, 0xF0};

// The index key of a row: its first cell up to the first line break.
std::string_view indexKey(std::string_view cell) {
  std::size_t n = 0;
  while (n < cell.size() && cell[n] != '\r' && cell[n] != '\n') ++n;
  return cell.substr(0, n);
}

std::size_t rowRecordLength(const CsvTable& table, std::size_t row, std::size_t columns) {
  std::size_t length = columns ? columns - 1 : 0;
  // The cells lie back to back: a row's text runs from its first cell's start
  // to its last cell's end, as far as the list reaches.
  const std::size_t first = row * table.columns;
  const std::size_t end = std::min(first + columns, table.cellCount());
  if (first < end) length += table.ends[end - 1] - table.cellStart(first);
  return length + sizeof kRecordEnd;
}

// Moves a cell towards the end of the buffer (to >= from). A short cell far
// enough away moves as one 16-byte block ending with it: what the block
// writes before the cell lies between the cells still to move and those
// already moved. `begin` is the start of the buffer.
inline void moveUp(std::uint8_t* to, const std::uint8_t* from, std::size_t n, const std::uint8_t* begin) {
  if (n <= 16 && to - from >= 16 && from + n - begin >= 16) {
    std::uint8_t block[16];
    std::memcpy(block, from + n - 16, 16);
    std::memcpy(to + n - 16, block, 16);
  } else if (n > 0) {
    std::memmove(to, from, n);
  }
}

// A cell's first line break, when it is a "\r", is stored as "\n".
void storeLineBreak(std::uint8_t* cell, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (cell[i] == '\n') return;
    if (cell[i] == '\r') {
      cell[i] = '\n';
      return;
    }
  }
}

// Room for the file built in place over the database read: the cells, the
// index keys (never longer than the cells) and per row its separators.
std::size_t buildRoom(std::size_t fileSize) { return 2 * fileSize + kMaxDatabaseRows * 110 + 4096; }

}  // namespace

std::vector<std::uint8_t> databaseContent(CsvTable table, std::uint16_t codePage) {
  const std::size_t rows = std::min(table.records, kMaxDatabaseRows);
  const std::size_t columns = std::min(table.columns, kMaxDatabaseColumns);

  // The sizes of the front (header, the table's fields and the index: keys
  // and record offsets) and of the records.
  std::size_t frontSize = kLx3HeaderSize + 20;
  std::size_t recordsSize = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    frontSize += indexKey(table.cell(r, 0)).size() + 7;
    recordsSize += rowRecordLength(table, r, columns);
  }
  const std::size_t length = frontSize + recordsSize;
  const std::size_t total = length + length % 2 + (length % 256 == 0 ? 2 : 0);
  // Without columns every row's key is the first cell of the list.
  const std::string sharedKey(table.columns == 0 ? indexKey(table.cell(0, 0)) : std::string_view());

  // The records: each row's cells separated by tabs, then the record end.
  // When no column is cut, every cell moves towards the end of the table's
  // own storage, so the file is built there, from the last cell back.
  const bool inPlace = columns == table.columns && table.storage.capacity() >= total;
  std::vector<std::uint8_t> out;
  if (inPlace) out = std::move(table.storage);
  out.resize(total);
  std::uint8_t* dst = out.data();
  const std::uint8_t* src = inPlace ? out.data() : table.storage.data();
  std::size_t pos = length;
  for (std::size_t r = rows; r-- > 0;) {
    pos -= sizeof kRecordEnd;
    std::memcpy(dst + pos, kRecordEnd, sizeof kRecordEnd);
    for (std::size_t c = columns; c-- > 0;) {
      const std::size_t k = r * table.columns + c;
      if (k < table.cellCount()) {
        const std::size_t start = table.cellStart(k);
        const std::size_t size = table.ends[k] - start;
        pos -= size;
        if (inPlace) {
          moveUp(dst + pos, src + start, size, src);
        } else if (size > 0) {
          std::memcpy(dst + pos, src + start, size);
        }
        if (table.mayHoldCarriageReturn) storeLineBreak(dst + pos, size);
      }
      if (c) dst[--pos] = 0x09;
    }
  }

  // The front, now that the records have left its room: a row's key is the
  // start of its record (its first cell), copied from there.
  const std::span<std::uint8_t> file(out);
  const auto header = lx3HeaderImage();
  std::memcpy(dst, header.data(), header.size());
  std::size_t at = header.size();
  storeU16(file, at, codePage);
  storeU16(file, at + 2, static_cast<std::uint16_t>(rows));
  storeU32(file, at + 4, static_cast<std::uint32_t>(columns));
  const std::uint64_t now = platform::utcToLocalFileTime(platform::fileTimeNow());
  storeU32(file, at + 8, static_cast<std::uint32_t>(now));
  storeU32(file, at + 12, static_cast<std::uint32_t>(now >> 32));
  storeU32(file, at + 16, static_cast<std::uint32_t>(frontSize - (at + 20)));
  at += 20;
  std::uint32_t offset = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    std::string_view key = sharedKey;
    const std::size_t k = r * table.columns;
    if (table.columns != 0 && k < table.cellCount()) {
      const std::size_t size = table.ends[k] - table.cellStart(k);
      key = indexKey({reinterpret_cast<const char*>(dst + frontSize + offset), size});
    }
    if (!key.empty()) std::memcpy(dst + at, key.data(), key.size());
    at += key.size();
    dst[at++] = 0x09;
    storeU32(file, at, offset);
    at += 4;
    std::memcpy(dst + at, kRecordEnd, sizeof kRecordEnd);
    at += sizeof kRecordEnd;
    offset += static_cast<std::uint32_t>(rowRecordLength(table, r, columns));
  }
  std::fill(dst + length, dst + total, std::uint8_t{0});
  return out;
}

ConversionResult convertDatabase(const std::filesystem::path& database, std::uint16_t codePage) {
  ConversionResult result;
  try {
    auto table = readCsv(database, buildRoom);
    if (!table) result.error = kErrDatabaseOpen;
    const bool mayHoldSections = !table || table->mayHoldSections;
    result.bytes = databaseContent(table ? std::move(*table) : CsvTable{}, codePage);
    finishLx3(result.bytes, kKindDatabase, database, mayHoldSections);
    result.created = true;
  } catch (const std::bad_alloc&) {
    // Databases report every failure but an unopened file as error 6.
    result = ConversionResult{};
    result.error = kErrNoObjects;
  }
  return result;
}

}  // namespace tessel::tmplconv

#include "database_lx3.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "common/byte_writer.h"
#include "csv_records.h"
#include "lx3_file.h"
#include "platform/file_time.h"
#include "platform/files.h"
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

// The cells of a record read on its own (the first one, which sets the
// column count), split into the table's storage.
struct TableCells {
  std::vector<std::uint32_t>& ends;
  std::size_t open(std::size_t w) const { return w; }
  std::size_t close(std::size_t, std::size_t, std::size_t end) {
    ends.push_back(static_cast<std::uint32_t>(end));
    return end;
  }
};
void splitRecordInto(CsvTable& table) {
  TableCells sink{table.ends};
  const std::size_t end = csv::splitRecord(table.storage.data(), table.storage.size(), 0, table.storage.size(), 0, sink);
  table.storage.resize(end);
}

// Room for the file built in place over the database read: the cells, the
// index keys (never longer than the cells) and per row its separators.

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

namespace {

constexpr std::size_t kFieldsSize = 20;  // code page, rows, columns, time, index size
constexpr std::size_t kFrontSize = kLx3HeaderSize + kFieldsSize;
constexpr std::size_t kIndexGrowth = 256 * 1024;

// The one-pass sink: each cell goes straight into its row record, written
// from the start of the buffer behind the text still to read; a row's first
// cell also makes its index entry, appended behind the text (the buffer
// grows within its capacity, so nothing moves).
class RowWriter {
 public:
  RowWriter(std::vector<std::uint8_t>& buffer, std::size_t indexAt, std::size_t columns)
      : buffer_(buffer), out_(buffer.data()), indexEnd_(indexAt), columns_(columns),
        kept_(std::min(columns, kMaxDatabaseColumns)) {}

  void setLoneCarriageReturn(bool lone) { loneCarriageReturn_ = lone; }
  bool rowsComplete() const { return row_ >= kMaxDatabaseRows; }
  std::size_t cells() const { return row_ * columns_ + column_; }

  // The records read so far: rows before it stand.
  void setRecord(std::size_t record) {
    record_ = record;
    if (!tentative_.empty() && tentative_.back().row < record && tentative_.back().row != kMaxDatabaseRows)
      tentative_.clear();
  }

  std::size_t open(std::size_t w) {
    if (column_ == 0 || column_ >= kept_ || row_ >= kMaxDatabaseRows) return w;
    out_[w] = 0x09;
    return w + 1;
  }

  std::size_t close(std::size_t w, std::size_t start, std::size_t end) {
    std::size_t next = w;  // a cell beyond the limits leaves nothing
    if (column_ == 0 && row_ <= kMaxDatabaseRows && (row_ > record_ || row_ == kMaxDatabaseRows)) {
      // A row that only stands when later records come (or the one past the
      // limit): where it starts, should the rows end before it.
      tentative_.push_back({row_, start, indexEnd_});
    }
    if (row_ < kMaxDatabaseRows && column_ < kept_) {
      if (loneCarriageReturn_) storeLineBreak(out_ + start, end - start);
      if (column_ == 0) addIndexEntry(start, end);
      next = end;
      if (column_ + 1 == kept_) {
        std::memcpy(out_ + next, kRecordEnd, sizeof kRecordEnd);
        next += sizeof kRecordEnd;
      }
    }
    if (++column_ == columns_) {
      column_ = 0;
      ++row_;
    }
    return next;
  }

  // Where the rows area and the index end for the first `rows` rows, when
  // the cells reached past them.
  std::size_t rowsEnd(std::size_t rows, std::size_t w) const {
    for (const auto& t : tentative_)
      if (t.row == rows) return t.rowAt;
    return w;
  }
  std::size_t indexEnd(std::size_t rows) const {
    for (const auto& t : tentative_)
      if (t.row == rows) return t.indexAt;
    return indexEnd_;
  }

 private:
  void addIndexEntry(std::size_t start, std::size_t end) {
    const std::string_view key = indexKey({reinterpret_cast<const char*>(out_ + start), end - start});
    const std::size_t size = key.size() + 7;
    if (indexEnd_ + size > buffer_.size()) {
      // Within the capacity reserved for the largest index, so nothing moves
      // (were it ever to, the conversion fails as out of memory).
      buffer_.resize(std::max(indexEnd_ + size, std::min(buffer_.capacity(), buffer_.size() + kIndexGrowth)));
      if (buffer_.data() != out_) throw std::bad_alloc();
    }
    std::uint8_t* entry = out_ + indexEnd_;
    if (!key.empty()) std::memcpy(entry, key.data(), key.size());
    entry += key.size();
    *entry++ = 0x09;
    const std::uint32_t offset = offsetOf(start);
    for (int b = 0; b < 4; ++b) *entry++ = static_cast<std::uint8_t>(offset >> (8 * b));
    std::memcpy(entry, kRecordEnd, sizeof kRecordEnd);
    indexEnd_ += size;
  }

  static std::uint32_t offsetOf(std::size_t at) {
    if (at > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    return static_cast<std::uint32_t>(at);
  }

  std::vector<std::uint8_t>& buffer_;
  std::uint8_t* out_;
  std::size_t indexEnd_;
  std::size_t columns_;
  std::size_t kept_;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  std::size_t record_ = 0;  // the record being read
  bool loneCarriageReturn_ = false;
  struct RowStart {
    std::size_t row, rowAt, indexAt;
  };
  std::vector<RowStart> tentative_;
};

// The header image and the table's fields at `front`.
void storeFront(std::uint8_t* front, std::size_t rows, std::size_t columns, std::size_t indexSize,
                std::uint16_t codePage) {
  const auto header = lx3HeaderImage();
  std::memcpy(front, header.data(), header.size());
  const std::span<std::uint8_t> fields(front, kFrontSize);
  std::size_t at = kLx3HeaderSize;
  storeU16(fields, at, codePage);
  storeU16(fields, at + 2, static_cast<std::uint16_t>(rows));
  storeU32(fields, at + 4, static_cast<std::uint32_t>(columns));
  const std::uint64_t now = platform::utcToLocalFileTime(platform::fileTimeNow());
  storeU32(fields, at + 8, static_cast<std::uint32_t>(now));
  storeU32(fields, at + 12, static_cast<std::uint32_t>(now >> 32));
  storeU32(fields, at + 16, static_cast<std::uint32_t>(indexSize));
}

// The zero bytes that end a file of `length` bytes.
std::size_t paddingOf(std::size_t length) { return length % 2 + (length % 256 == 0 ? 2 : 0); }

}  // namespace

std::vector<std::uint8_t> DatabaseFile::contiguous() && {
  if (frontAt == 0 && rowsSize == 0) {
    buffer.resize(frontSize);
    return std::move(buffer);
  }
  std::vector<std::uint8_t> file(buffer.begin() + static_cast<std::ptrdiff_t>(frontAt),
                                 buffer.begin() + static_cast<std::ptrdiff_t>(frontAt + frontSize));
  file.insert(file.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(rowsSize));
  return file;
}

std::size_t databaseLeadingRoom(std::size_t textSize) {
  // A row record's end (two bytes) may stand where the text had a one-byte
  // separator, or none where a piece of a long line or the file ended a
  // record; everything else is written no longer than it was read. Rows
  // never outnumber the cells, nor cells twice the bytes.
  return 2 * std::min(kMaxDatabaseRows + 1, 2 * textSize + 1) + 2 * (textSize / 8191) + 256;
}

std::size_t databaseCapacity(std::size_t textSize) {
  // The room, the text, the front and the largest index (its keys are parts
  // of cells, so no longer than the text).
  return databaseLeadingRoom(textSize) + 2 * textSize + kFrontSize + 7 * kMaxDatabaseRows + 4096;
}

DatabaseFile databaseFileFromText(std::vector<std::uint8_t> buffer, std::size_t textAt, std::uint16_t codePage,
                                  bool* mayHoldSections) {
  const std::size_t textSize = buffer.size() - textAt;
  const std::size_t room = databaseLeadingRoom(textSize);
  if (textAt < room) {
    buffer.insert(buffer.begin(), room - textAt, 0);
    textAt = room;
  }
  buffer.reserve(databaseCapacity(textSize));
  std::uint8_t* text = buffer.data();
  const std::size_t size = buffer.size();
  bool sections = false;
  std::size_t pos = textAt;
  std::size_t records = 0;

  // The first record sets the column count: its cells are split into a
  // table of their own, then written as the other records' cells are.
  std::size_t columns = 0;
  CsvTable first;
  while (pos < size && records == 0) {
    const csv::Record record = csv::nextRecord(text, size, pos);
    pos = record.next;
    sections |= record.bracket;
    if (record.bracket && csv::endsDatabase(text + record.begin, text + record.end)) {
      pos = size;  // an empty database
      break;
    }
    first.storage.assign(text + record.begin, text + record.end);
    first.mayHoldCarriageReturn = record.loneCarriageReturn;
    splitRecordInto(first);
    columns = first.cellCount();
    records = 1;
  }
  if (columns == 0) {
    // Without columns every row's key is the list's first cell, whichever
    // record it comes from: the rest is read as a table.
    CsvTable rest = parseCsvInPlace(std::vector<std::uint8_t>(text + pos, text + size));
    rest.columns = 0;
    rest.records += records;
    if (mayHoldSections) *mayHoldSections = sections || rest.mayHoldSections;
    DatabaseFile file;
    file.buffer = databaseContent(std::move(rest), codePage);
    file.frontSize = file.buffer.size();
    return file;
  }

  // The front and the index go behind the text.
  const std::size_t frontAt = size;
  buffer.resize(size + kFrontSize);
  RowWriter writer(buffer, frontAt + kFrontSize, columns);
  std::size_t w = 0;
  writer.setLoneCarriageReturn(first.mayHoldCarriageReturn);
  for (std::size_t c = 0; c < columns; ++c) {
    const std::string_view cell = first.cellAt(c);
    const std::size_t start = writer.open(w);
    if (!cell.empty()) std::memcpy(text + start, cell.data(), cell.size());
    w = writer.close(w, start, start + cell.size());
  }
  while (pos < size) {
    if (records >= kMaxDatabaseRows && writer.rowsComplete()) break;  // nothing further is kept
    const csv::Record record = csv::nextRecord(text, size, pos);
    pos = record.next;
    sections |= record.bracket;
    if (record.bracket && csv::endsDatabase(text + record.begin, text + record.end)) break;
    writer.setLoneCarriageReturn(record.loneCarriageReturn);
    writer.setRecord(records);
    w = csv::splitRecord(text, size, record.begin, record.end, w, writer);
    ++records;
  }
  if (mayHoldSections) *mayHoldSections = sections || (pos < size && std::memchr(text + pos, '[', size - pos));

  const std::size_t rows = std::min(records, kMaxDatabaseRows);
  std::size_t rowsEnd = writer.rowsEnd(rows, w);
  const std::size_t indexEnd = writer.indexEnd(rows);
  const std::size_t missing = writer.cells() < rows * columns ? rows * columns - writer.cells() : 0;
  const std::size_t kept = std::min(columns, kMaxDatabaseColumns);
  DatabaseFile file;
  if (missing == 0 && rowsEnd + 2 < frontAt) {
    // The rows end before the front: the padding fits behind them.
    file.frontSize = indexEnd - frontAt;
    storeFront(text + frontAt, rows, kept, file.frontSize - kFrontSize, codePage);
    const std::size_t padding = paddingOf(file.frontSize + rowsEnd);
    std::memset(text + rowsEnd, 0, padding);
    file.frontAt = frontAt;
    file.rowsSize = rowsEnd + padding;
    buffer.resize(indexEnd);
    file.buffer = std::move(buffer);
    return file;
  }
  // Rows whose cells the list does not reach get empty cells, and those
  // that start so their index entries: the front moves out of their way,
  // behind them.
  std::vector<std::uint8_t> front(text + frontAt, text + indexEnd);
  buffer.resize(rowsEnd);
  std::size_t column = writer.cells() % columns;
  for (std::size_t k = 0; k < missing; ++k) {
    if (column < kept) {
      if (column == 0) {
        if (buffer.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
        const auto offset = static_cast<std::uint32_t>(buffer.size());
        front.push_back(0x09);
        for (int b = 0; b < 4; ++b) front.push_back(static_cast<std::uint8_t>(offset >> (8 * b)));
        front.insert(front.end(), std::begin(kRecordEnd), std::end(kRecordEnd));
      } else {
        buffer.push_back(0x09);
      }
      if (column + 1 == kept) buffer.insert(buffer.end(), std::begin(kRecordEnd), std::end(kRecordEnd));
    }
    if (++column == columns) column = 0;
  }
  storeFront(front.data(), rows, kept, front.size() - kFrontSize, codePage);
  buffer.insert(buffer.end(), paddingOf(front.size() + buffer.size()), 0);
  file.frontAt = buffer.size();
  file.frontSize = front.size();
  file.rowsSize = buffer.size();
  buffer.insert(buffer.end(), front.begin(), front.end());
  file.buffer = std::move(buffer);
  return file;
}

std::vector<std::uint8_t> databaseFromText(std::vector<std::uint8_t> buffer, std::size_t textAt,
                                           std::uint16_t codePage, bool* mayHoldSections) {
  return databaseFileFromText(std::move(buffer), textAt, codePage, mayHoldSections).contiguous();
}

DatabaseConversion convertDatabaseInParts(const std::filesystem::path& database, std::uint16_t codePage) {
  DatabaseConversion result;
  try {
    std::error_code ec;
    std::optional<std::vector<std::uint8_t>> text;
    std::size_t room = 0;
    // Never a device or a folder.
    if (std::filesystem::is_regular_file(database, ec)) {
      room = databaseLeadingRoom(static_cast<std::size_t>(std::filesystem::file_size(database, ec)));
      text = platform::readFileReserving(database, databaseCapacity, nullptr, room);
    }
    bool mayHoldSections = true;
    if (text) {
      result.file = databaseFileFromText(std::move(*text), room, codePage, &mayHoldSections);
    } else {
      result.error = kErrDatabaseOpen;
      result.file.buffer = databaseContent(CsvTable{}, codePage);
      result.file.frontSize = result.file.buffer.size();
    }
    const auto front = result.file.front();
    const auto rows = result.file.rows();
    finishLx3Header(front.first(kLx3HeaderSize),
                    static_cast<std::uint32_t>(front.size() - kLx3HeaderSize + rows.size()),
                    byteSum(front.subspan(kLx3HeaderSize)) + byteSum(rows), kKindDatabase, database,
                    mayHoldSections);
    result.created = true;
  } catch (const std::bad_alloc&) {
    // Databases report every failure but an unopened file as error 6.
    result = DatabaseConversion{};
    result.error = kErrNoObjects;
  }
  return result;
}

ConversionResult convertDatabase(const std::filesystem::path& database, std::uint16_t codePage) {
  DatabaseConversion conversion = convertDatabaseInParts(database, codePage);
  ConversionResult result;
  result.error = conversion.error;
  result.created = conversion.created;
  if (conversion.created) result.bytes = std::move(conversion.file).contiguous();
  return result;
}

}  // namespace tessel::tmplconv

#include "csv_table.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "csv_records.h"
#include "platform/files.h"
#include "platform/process_memory.h"

namespace tessel::tmplconv {
namespace csv {
namespace {

constexpr std::size_t kLinePiece = 8191;  // a physical line is read in pieces of this size

// A piece of a physical line in the raw text: [pos, end), its double
// quotes, whether it ends with a "\r\n" pair (read as "\n"), its other
// carriage returns and whether it holds a "[".
struct Piece {
  std::size_t end = 0;
  std::size_t quotes = 0;
  std::size_t carriageReturns = 0;  // all of them, the pair's included
  bool pair = false;
  bool bracket = false;
};

// Bits set in a 16-bit mask (without relying on a population-count
// instruction).
std::size_t bitCount(unsigned x) {
  x = x - ((x >> 1) & 0x5555u);
  x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
  x = (x + (x >> 4)) & 0x0F0Fu;
  return (x + (x >> 8)) & 0x1Fu;
}

unsigned maskOf(Bytes16 hit) {
  return static_cast<unsigned>(__builtin_ia32_pmovmskb128((__attribute__((vector_size(16))) char)hit));
}

void countBytes(const std::uint8_t* from, const std::uint8_t* to, Piece& p) {
  for (; from < to; ++from) {
    p.quotes += *from == '"';
    p.carriageReturns += *from == '\r';
    p.bracket |= *from == '[';
  }
}

// Text mode reads "\r\n" as "\n", so a piece of at most 8191 bytes read
// spans at most 8192 raw ones. One scan finds the line feed and counts what
// the record needs on the way.
Piece nextPiece(const std::uint8_t* text, std::size_t size, std::size_t pos) {
  const std::size_t limit = std::min(size, pos + kLinePiece + 1);
  Piece p;
  std::size_t i = pos;
  std::size_t lineFeed = limit;
#if defined(__SSE2__)
  while (i + 16 <= limit) {
    Bytes16 v;
    std::memcpy(&v, text + i, sizeof v);
    unsigned quotes = maskOf((Bytes16)(v == '"'));
    unsigned returns = maskOf((Bytes16)(v == '\r'));
    unsigned brackets = maskOf((Bytes16)(v == '['));
    const unsigned feeds = maskOf((Bytes16)(v == '\n'));
    if (feeds) {
      const unsigned upTo = (2u << __builtin_ctz(feeds)) - 1;  // the bytes up to the line feed
      quotes &= upTo;
      returns &= upTo;
      brackets &= upTo;
      lineFeed = i + static_cast<std::size_t>(__builtin_ctz(feeds));
    }
    if (quotes) p.quotes += bitCount(quotes);
    if (returns) p.carriageReturns += bitCount(returns);
    p.bracket |= brackets != 0;
    if (feeds) break;
    i += 16;
  }
#endif
  if (lineFeed == limit) {
    for (; i < limit; ++i) {
      const std::uint8_t b = text[i];
      p.quotes += b == '"';
      p.carriageReturns += b == '\r';
      p.bracket |= b == '[';
      if (b == '\n') {
        lineFeed = i;
        break;
      }
    }
  }
  if (lineFeed < limit) {
    p.pair = lineFeed > pos && text[lineFeed - 1] == '\r';
    if (lineFeed + 1 - pos - p.pair <= kLinePiece) {
      p.end = lineFeed + 1;
      return p;
    }
  } else if (limit == size && size - pos <= kLinePiece) {
    p.end = size;  // the last line, without a line feed
    return p;
  }
  // A line longer than a piece: the first 8191 bytes (no pair among them).
  p = Piece{};
  p.end = pos + kLinePiece;
  countBytes(text + pos, text + p.end, p);
  return p;
}

}  // namespace

Record nextRecord(std::uint8_t* text, std::size_t size, std::size_t pos) {
  Record record;
  record.begin = pos;
  std::size_t end = pos;  // the record read so far is text[pos, end)
  std::size_t raw = pos;
  std::size_t quotes = 0;
  do {
    const Piece p = nextPiece(text, size, raw);
    std::size_t length = p.end - raw;
    if (end != raw) std::memmove(text + end, text + raw, length);
    if (p.pair) {
      text[end + length - 2] = '\n';
      --length;
    }
    end += length;
    raw = p.end;
    quotes += p.quotes;
    record.loneCarriageReturn |= p.carriageReturns > (p.pair ? 1u : 0u);
    record.bracket |= p.bracket;
  } while (quotes % 2 == 1 && raw < size);
  record.end = end;
  record.next = raw;
  return record;
}

bool endsDatabase(const std::uint8_t* from, const std::uint8_t* to) {
  static constexpr std::string_view kTemplate = "[Template]";
  const std::string_view record(reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from));
  return record.find(',') == std::string_view::npos && record.find(kTemplate) != std::string_view::npos;
}

}  // namespace csv

namespace {

// Commas and line feeds together: every cell ends at one of them.
std::size_t cellEnds(const std::uint8_t* text, std::size_t size) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < size; ++i) n += (text[i] == ',') | (text[i] == '\n');
  return n;
}

// The cells back to back from the start of the buffer, their ends listed.
struct CellEnds {
  std::vector<std::uint32_t>& ends;
  std::size_t open(std::size_t w) const { return w; }
  std::size_t close(std::size_t, std::size_t, std::size_t end) {
    if (end > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    ends.push_back(static_cast<std::uint32_t>(end));
    return end;
  }
};

}  // namespace

std::string_view CsvTable::cellAt(std::size_t i) const {
  const std::size_t start = cellStart(i);
  return {reinterpret_cast<const char*>(storage.data()) + start, ends[i] - start};
}

std::string_view CsvTable::cell(std::size_t record, std::size_t column) const {
  const std::size_t at = record * columns + column;
  return at < ends.size() ? cellAt(at) : std::string_view();
}

std::optional<std::size_t> CsvTable::columnIndex(std::string_view name) const {
  for (std::size_t c = 0; c < columns; ++c)
    if (cell(0, c) == name) return c;
  return std::nullopt;
}

void CsvTable::addCell(std::string_view text) {
  const std::size_t at = ends.empty() ? 0 : ends.back();
  storage.resize(at);
  storage.insert(storage.end(), text.begin(), text.end());
  ends.push_back(static_cast<std::uint32_t>(storage.size()));
}

std::vector<std::string> CsvTable::cellTexts() const {
  std::vector<std::string> texts;
  texts.reserve(ends.size());
  for (std::size_t i = 0; i < ends.size(); ++i) texts.emplace_back(cellAt(i));
  return texts;
}

std::vector<std::string> splitCsvRecord(std::string_view record) {
  std::vector<std::uint8_t> text(record.begin(), record.end());
  std::vector<std::uint32_t> ends;
  CellEnds sink{ends};
  csv::splitRecord(text.data(), text.size(), 0, text.size(), 0, sink);
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (const std::uint32_t end : ends) {
    cells.emplace_back(reinterpret_cast<const char*>(text.data()) + start, end - start);
    start = end;
  }
  return cells;
}

CsvTable parseCsvInPlace(std::vector<std::uint8_t> buffer) {
  CsvTable table;
  std::uint8_t* text = buffer.data();
  const std::size_t size = buffer.size();
  table.mayHoldSections = size != 0 && std::memchr(text, '[', size) != nullptr;
  table.mayHoldCarriageReturn = false;
  // Every cell ends at a comma or a line end: room for all of them at once.
  table.ends.reserve(cellEnds(text, size) + 1);
  platform::preferLargePages(table.ends.data(), table.ends.capacity() * sizeof(std::uint32_t));
  CellEnds sink{table.ends};
  std::size_t pos = 0;
  std::size_t w = 0;
  while (pos < size) {
    const csv::Record record = csv::nextRecord(text, size, pos);
    pos = record.next;
    if (record.bracket && csv::endsDatabase(text + record.begin, text + record.end)) break;
    table.mayHoldCarriageReturn |= record.loneCarriageReturn;
    const std::size_t cellsBefore = table.ends.size();
    w = csv::splitRecord(text, size, record.begin, record.end, w, sink);
    if (table.records == 0) table.columns = table.ends.size() - cellsBefore;
    ++table.records;
  }
  buffer.resize(w);  // keeps the capacity
  table.storage = std::move(buffer);
  return table;
}

CsvTable parseCsv(std::string_view text) { return parseCsvInPlace(std::vector<std::uint8_t>(text.begin(), text.end())); }

std::optional<CsvTable> readCsv(const std::filesystem::path& path, std::size_t (*capacityFor)(std::size_t)) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;  // never a device or a folder
  auto bytes = platform::readFileReserving(path, capacityFor);
  if (!bytes) return std::nullopt;
  return parseCsvInPlace(std::move(*bytes));
}

}  // namespace tessel::tmplconv

#include "csv_table.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "platform/files.h"
#include "platform/process_memory.h"

namespace tessel::tmplconv {
namespace {

constexpr std::size_t kLinePiece = 8191;  // a physical line is read in pieces of this size

// The end of the piece of a physical line starting at pos: up to and
// including "\n", at most 8191 bytes.
std::size_t pieceEnd(const std::uint8_t* text, std::size_t size, std::size_t pos) {
  const std::size_t limit = std::min(size, pos + kLinePiece);
  const void* nl = std::memchr(text + pos, '\n', limit - pos);
  return nl ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nl) - text) + 1 : limit;
}

std::size_t countQuotes(const std::uint8_t* from, const std::uint8_t* to) {
  return static_cast<std::size_t>(std::count(from, to, static_cast<std::uint8_t>('"')));
}

// Text mode: "\r\n" reads as "\n". Moves the runs between the pairs down in
// place; returns the new size. `lone` tells whether a "\r" is left.
std::size_t dropCarriageReturns(std::uint8_t* text, std::size_t size, bool& lone) {
  std::size_t w = 0;
  std::size_t from = 0;
  lone = false;
  while (from < size) {
    std::size_t pair = from;
    for (;;) {
      const void* cr = std::memchr(text + pair, '\r', size - pair);
      if (!cr) {
        pair = size;
        break;
      }
      pair = static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - text);
      if (pair + 1 < size && text[pair + 1] == '\n') break;
      lone = true;
      ++pair;
    }
    if (w != from) std::memmove(text + w, text + from, pair - from);
    w += pair - from;
    from = pair + 1;  // the "\n" of the pair starts the next run
  }
  return w;
}

typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));

// The first comma or double quote in text[from, end), or end. Sixteen bytes
// at a time: cells are mostly longer than a few bytes.
std::size_t commaOrQuote(const std::uint8_t* text, std::size_t from, std::size_t end) {
#if defined(__SSE2__)
  while (from + 16 <= end) {
    Bytes16 v;
    std::memcpy(&v, text + from, sizeof v);
    const auto hit = (Bytes16)((v == ',') | (v == '"'));
    const unsigned bits = static_cast<unsigned>(__builtin_ia32_pmovmskb128((__attribute__((vector_size(16))) char)hit));
    if (bits != 0) return from + static_cast<std::size_t>(__builtin_ctz(bits));
    from += 16;
  }
#endif
  while (from < end && text[from] != ',' && text[from] != '"') ++from;
  return from;
}

// Commas and line feeds together: every cell ends at one of them.
std::size_t cellEnds(const std::uint8_t* text, std::size_t size) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < size; ++i) n += (text[i] == ',') | (text[i] == '\n');
  return n;
}

// Moves a cell towards the start of the buffer (to <= from). A short cell
// far enough away moves as one 16-byte block starting with it: what the
// block writes after the cell lies between the cells already moved and the
// text still to read. `end` is the end of the text.
inline void moveDown(std::uint8_t* to, const std::uint8_t* from, std::size_t n, const std::uint8_t* end) {
  if (n <= 16 && from - to >= 16 && end - from >= 16) {
    std::uint8_t block[16];
    std::memcpy(block, from, 16);
    std::memcpy(to, block, 16);
  } else if (n > 0) {
    std::memmove(to, from, n);
  }
}

// Splits the record [begin, end) of `text` into cells written back to back
// at `w` (never beyond what has been read), as if the record ended with one
// more comma. Returns the new write position.
std::size_t splitInPlace(std::uint8_t* text, std::size_t textEnd, std::size_t begin, std::size_t end, std::size_t w,
                         std::vector<std::uint32_t>& ends) {
  const std::size_t m = end;  // the added comma stands at m
  std::size_t i = begin;
  auto firstOf = [&](std::size_t from) { return commaOrQuote(text, from, m); };
  auto push = [&](std::size_t at) {
    if (at > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    ends.push_back(static_cast<std::uint32_t>(at));
  };
  while (i <= m) {
    const std::size_t at = firstOf(i);
    if (at == m || text[at] == ',') {
      std::size_t length = at - i;
      // The record's own line end leaves its last cell.
      if (at == m && length > 0 && text[at - 1] == '\n') --length;
      moveDown(text + w, text + i, length, text + textEnd);
      w += length;
      push(w);
      i = at + 1;
      continue;
    }
    // A quoted cell: "" inside stands for one quote; what stands before the
    // opening quote and between the closing quote and the comma is dropped.
    const std::size_t cellStart = w;
    std::size_t j = at + 1;
    bool closed = false;
    while (j < m) {
      // The text up to the next quote as it is, then the quote.
      const void* found = std::memchr(text + j, '"', m - j);
      if (!found) break;
      const std::size_t q = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - text);
      if (q > j) std::memmove(text + w, text + j, q - j);
      w += q - j;
      if (q + 1 < m && text[q + 1] == '"') {
        text[w++] = '"';
        j = q + 2;
        continue;
      }
      j = q;
      closed = true;
      break;
    }
    if (!closed) return cellStart;  // an open quote drops the cell and the rest
    push(w);
    std::size_t comma = j + 1;
    while (comma < m && text[comma] != ',') ++comma;
    i = comma + 1;
  }
  return w;
}

bool endsDatabase(const std::uint8_t* from, const std::uint8_t* to) {
  static constexpr std::string_view kTemplate = "[Template]";
  const std::string_view record(reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from));
  return record.find(',') == std::string_view::npos && record.find(kTemplate) != std::string_view::npos;
}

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
  splitInPlace(text.data(), text.size(), 0, text.size(), 0, ends);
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
  table.mayHoldSections = !buffer.empty() && std::memchr(text, '[', buffer.size()) != nullptr;
  const std::size_t size = dropCarriageReturns(text, buffer.size(), table.mayHoldCarriageReturn);
  // Every cell ends at a comma or a line end: room for all of them at once.
  table.ends.reserve(cellEnds(text, size) + 1);
  platform::preferLargePages(table.ends.data(), table.ends.capacity() * sizeof(std::uint32_t));
  std::size_t pos = 0;
  std::size_t w = 0;
  while (pos < size) {
    const std::size_t begin = pos;
    pos = pieceEnd(text, size, pos);
    std::size_t quotes = countQuotes(text + begin, text + pos);
    while (quotes % 2 == 1 && pos < size) {
      const std::size_t from = pos;
      pos = pieceEnd(text, size, pos);
      quotes += countQuotes(text + from, text + pos);
    }
    if (endsDatabase(text + begin, text + pos)) break;
    const std::size_t cellsBefore = table.ends.size();
    w = splitInPlace(text, size, begin, pos, w, table.ends);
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

#include "csv_table.h"

#include <algorithm>

#include "platform/files.h"

namespace tessel::tmplconv {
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

const std::string& CsvTable::cell(std::size_t record, std::size_t column) const {
  static const std::string empty;
  const std::size_t at = record * columns + column;
  return at < cells.size() ? cells[at] : empty;
}

std::optional<std::size_t> CsvTable::columnIndex(std::string_view name) const {
  for (std::size_t c = 0; c < columns; ++c)
    if (cell(0, c) == name) return c;
  return std::nullopt;
}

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

CsvTable parseCsv(std::string_view raw) {
  // Text mode: "\r\n" reads as "\n". Copied in runs between the pairs.
  std::string text;
  text.reserve(raw.size());
  for (std::size_t from = 0; from < raw.size();) {
    std::size_t pair = raw.find("\r\n", from);
    if (pair == std::string_view::npos) pair = raw.size();
    text.append(raw.substr(from, pair - from));
    from = pair + 1;  // the "\n" of the pair starts the next run
  }

  CsvTable table;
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

std::optional<CsvTable> readCsv(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;  // never a device or a folder
  auto bytes = platform::readFile(path);
  if (!bytes) return std::nullopt;
  return parseCsv(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace tessel::tmplconv

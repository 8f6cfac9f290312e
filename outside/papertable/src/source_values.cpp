/*
 * Parses the numeric text of paper source values strictly. parseStrictInt reads one decimal
 * integer, which may be negative, or one non-negative 0x-prefixed hexadecimal integer. The two
 * list parsers split their text and pass each item through it, then apply their own range checks.
 * A single bad item makes the whole list fail rather than being skipped.
 */
#include "papertable/source_values.h"

namespace tessel::papertable {

std::optional<std::int64_t> parseStrictInt(std::string_view s) {
  if (s.empty()) return std::nullopt;
  bool negative = false;
  if (s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    // A minus sign before a hex prefix is refused, so "-0x1" fails.
    if (negative) return std::nullopt;
    base = 16;
    s.remove_prefix(2);
  }
  // At most ten digits are allowed after the sign or prefix, which keeps v far inside int64. A
  // lone "0x" is only two characters, so it is not taken as a prefix and fails at the 'x'.
  if (s.empty() || s.size() > 10) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    v = v * base + d;
  }
  return negative ? -v : v;
}

std::optional<std::vector<std::uint8_t>> parseReserved12(std::string_view text) {
  std::vector<std::uint8_t> items;
  std::size_t pos = 0;
  while (true) {
    const std::size_t comma = text.find(',', pos);
    std::string_view item = text.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    auto v = parseStrictInt(item);
    // Each item must be a byte, 0..255, written without a lowercase x. An empty item, as between
    // ",,", fails parseStrictInt.
    if (!v || *v < 0 || *v > 255 || item.find('x') != std::string_view::npos) return std::nullopt;
    items.push_back(static_cast<std::uint8_t>(*v));
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  // Exactly twelve items are required, so "12,0,0" is refused.
  if (items.size() != 12) return std::nullopt;
  return items;
}

std::optional<std::vector<std::int64_t>> parseCodeList(std::string_view text) {
  std::vector<std::int64_t> codes;
  std::size_t pos = 0;
  // Runs of spaces and commas count as one separator, and empty text gives an empty list.
  while (pos < text.size()) {
    if (text[pos] == ' ' || text[pos] == ',') {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < text.size() && text[end] != ' ' && text[end] != ',') ++end;
    auto v = parseStrictInt(text.substr(pos, end - pos));
    if (!v || *v < 0 || *v > 32767) return std::nullopt;
    codes.push_back(*v);
    pos = end;
  }
  return codes;
}

}  // namespace tessel::papertable

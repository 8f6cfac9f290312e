/*
 * Splits the command line into tokens, writes separate arguments back into one line, and picks the
 * printer and unit from the tokens. joinArguments quotes each argument that is empty or holds a
 * space or tab. The tokenizer reads a quoted run up to the next double quote, so a spaced argument
 * comes back as one token.
 */
#include "sizetool/command_line.h"

namespace tessel::sizetool {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

// A token ends at the next space, or at the next double quote when it opens with one. A missing
// close runs to the end of the line. The token is then trimmed, so "\" spaced name \"" gives
// "spaced name".
std::vector<std::string> tokenizeCommandLine(std::string_view line) {
  std::vector<std::string> tokens;
  std::size_t pos = 0;
  for (;;) {
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    if (pos >= line.size()) break;
    const char delimiter = line[pos] == '"' ? '"' : ' ';
    if (delimiter == '"') ++pos;
    std::size_t end = line.find(delimiter, pos);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view token = trim(line.substr(pos, end - pos));
    pos = end + 1;
    // An empty token ends the whole list instead of being skipped: "first \"\" third" gives only
    // "first".
    if (token.empty()) break;
    tokens.emplace_back(token);
  }
  return tokens;
}

std::string joinArguments(const std::vector<std::string>& args) {
  std::string line;
  for (const auto& a : args) {
    if (!line.empty()) line += ' ';
    const bool quote = a.empty() || a.find_first_of(" \t") != std::string::npos;
    line += quote ? "\"" + a + "\"" : a;
  }
  return line;
}

std::string selectPrinter(const std::vector<std::string>& tokens, const std::vector<platform::PrinterInfo>& printers) {
  if (tokens.empty()) return {};
  for (const auto& p : printers)
    if (p.name == tokens[0]) return p.name;
  return {};
}

// Only the exact lower-case forms count. Any other second token, or none, leaves the choice to the
// locale, where a nonzero measurementSystem means inches.
bool selectInches(const std::vector<std::string>& tokens, const platform::Locale& locale) {
  if (tokens.size() >= 2) {
    const std::string& unit = tokens[1];
    if (unit == "/i" || unit == "i") return true;
    if (unit == "/m" || unit == "m") return false;
  }
  return locale.measurementSystem != 0;
}

}  // namespace tessel::sizetool

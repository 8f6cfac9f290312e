#include "content_text.h"

#include <optional>

namespace tessel::tmplconv {
namespace {

constexpr std::string_view kNumberingStart = "{{Num,";
constexpr std::string_view kQuotedOpen = "'{{'";
constexpr std::string_view kQuotedClose = "'}}'";

bool startsAt(std::string_view s, std::size_t pos, std::string_view what) { return s.substr(pos, what.size()) == what; }

// Length of the unit at `pos`: an escape pair, a double-byte character, or one byte.
std::size_t unitLength(std::string_view s, std::size_t pos, bool doubleByte) {
  if (s[pos] == '\\' && pos + 1 < s.size()) return 2;
  return characterLength(s, pos, doubleByte);
}

struct ParsedField {
  std::string_view value;
  std::size_t next = 0;  // position after the closing braces
};

// A numbering field starting at `pos` (at "{{Num,"): three more commas that
// are not escaped, then the first "}}" that is not quoted.
std::optional<ParsedField> parseNumbering(std::string_view s, std::size_t pos, bool doubleByte) {
  std::size_t i = pos + kNumberingStart.size();
  std::size_t commas[3];
  int found = 0;
  while (i < s.size() && found < 3) {
    if (s[i] == ',') {
      commas[found++] = i++;
      continue;
    }
    i += unitLength(s, i, doubleByte);
  }
  if (found < 3) return std::nullopt;
  while (i < s.size()) {
    if (startsAt(s, i, kQuotedClose)) {
      i += kQuotedClose.size();
      continue;
    }
    if (startsAt(s, i, "}}")) return ParsedField{s.substr(commas[1] + 1, commas[2] - commas[1] - 1), i + 2};
    i += unitLength(s, i, doubleByte);
  }
  return std::nullopt;
}

}  // namespace

DisplayText displayText(std::string_view s, bool doubleByte) {
  DisplayText out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (startsAt(s, i, kQuotedOpen) || startsAt(s, i, kQuotedClose)) {
      out.text += s.substr(i + 1, 2);
      i += 4;
      continue;
    }
    if (startsAt(s, i, kNumberingStart)) {
      if (const auto field = parseNumbering(s, i, doubleByte)) {
        const std::size_t start = out.text.size();
        out.text += field->value;
        out.fields.push_back({start, out.text.size()});
        i = field->next;
        continue;
      }
    }
    const std::size_t n = unitLength(s, i, doubleByte);
    out.text += s.substr(i, n);
    i += n;
  }
  return out;
}

bool dateOrTimeFieldAt(std::string_view display, std::size_t pos) {
  if (!startsAt(display, pos, "{{Date,") && !startsAt(display, pos, "{{Time,")) return false;
  return display.find("}}", pos + 7) != std::string_view::npos;
}

}  // namespace tessel::tmplconv

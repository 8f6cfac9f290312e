// The content of texts and barcode data: escapes ("\n", "\,", "\\"),
// quoted braces ("'{{'", "'}}'") and fields in double braces. A numbering
// field "{{Num,p1,p2,value,rest}}" prints its value; a date or time field
// ("{{Date,...}}", "{{Time,...}}") ends a text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessel::tmplconv {

struct NumberingField {
  std::size_t start = 0;  // position of the value in the display text
  std::size_t end = 0;    // one past its last byte
};

// The content with every numbering field replaced by its value and every
// quoted brace pair by the braces; escapes are kept for the writers, which
// treat them per object kind. In double-byte mode a lead byte and its trail
// byte are one character, so a trail byte never starts an escape or a field.
struct DisplayText {
  std::string text;
  std::vector<NumberingField> fields;
};

DisplayText displayText(std::string_view content, bool doubleByte);

// A date or time field ("{{Date," or "{{Time," with a closing "}}" after it)
// starts at `pos` of a display text.
bool dateOrTimeFieldAt(std::string_view display, std::size_t pos);

// Whether a Shift-JIS lead byte (0x81..0x9F, 0xE0..0xFC).
inline bool isShiftJisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Length of the character at `pos`: 2 for a lead byte with a following
// byte in double-byte mode, else 1.
inline std::size_t characterLength(std::string_view s, std::size_t pos, bool doubleByte) {
  return (doubleByte && isShiftJisLead(static_cast<unsigned char>(s[pos])) && pos + 1 < s.size()) ? 2 : 1;
}

}  // namespace tessel::tmplconv

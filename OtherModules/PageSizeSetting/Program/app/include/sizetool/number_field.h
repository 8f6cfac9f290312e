// The rules of a length field in the edit and advanced views: what may be
// typed, what the spin arrows do, and how ranges and values are shown.
// Lengths are texts in the current unit (millimetres with one decimal,
// inches with two) and values are thousandths of that unit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessel::sizetool {

struct NumberField {
  bool signedValue = false;          // may start with "-"
  std::int64_t limit = 9999900;      // largest magnitude that may be typed
  std::int64_t spinMinimumMm = 0;    // spin limits, thousandths of a millimetre
  std::int64_t spinMaximumMm = 0;
};

// A field's text after a change: the change itself, or the text before it
// with the caret one position left of where the change left it.
struct Typed {
  std::string text;
  int caret = 0;
  bool accepted = true;
};

// At most 6 characters; digits and one decimal separator (and a leading
// "-" when signed); one decimal for millimetres, two for inches; the
// magnitude within the field's limit.
bool acceptsNumber(std::string_view text, const NumberField& field, bool inches, char decimalSeparator);

Typed typeNumber(std::string_view before, std::string_view after, int caret, const NumberField& field, bool inches,
                 char decimalSeparator);

// The undone change: `before` with the caret one left of `caret`.
Typed undoTyping(std::string_view before, int caret);

// One step (0.1 mm or 0.01 inch) up (direction > 0) or down, clamped to the
// spin limits, written with the unit's decimals.
std::string spinNumber(std::string_view text, int direction, const NumberField& field, bool inches,
                       char decimalSeparator);

// Thousandths of a millimetre in the current unit; inches are rounded to
// whole hundredths (12.0 mm: 470, 150.0 mm: 5910).
std::int64_t fromMillimetres(std::int64_t thousandthsMm, bool inches);

// "[ 12.0 - 104.0 ]" for a range given in thousandths of a millimetre.
std::string rangeHint(std::int64_t minimumMm, std::int64_t maximumMm, bool inches, char decimalSeparator);

// A field's text with its unit, as the illustration shows it: "12.5 mm",
// "0.49 \"".
std::string withUnit(std::string_view text, bool inches);

// The unit label beside a field: "mm" or the double-quote character.
std::string unitLabel(bool inches);

}  // namespace tessel::sizetool

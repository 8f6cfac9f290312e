/*
 * Implements the rules shared by every numeric length field: which text may be typed, how a
 * refused keystroke is undone, how a spin step moves and clamps a value, and how millimetre bounds
 * become inch bounds. Values are thousandths of the current unit.
 */
#include "sizetool/number_field.h"

#include <algorithm>

#include "sizetool/geometry.h"

namespace tessel::sizetool {

// At most six characters including sign and separator, and one separator. Millimetres allow one
// decimal and inches two: with ',' as the separator in millimetres, "40,5" passes and "40,55"
// fails.
bool acceptsNumber(std::string_view text, const NumberField& field, bool inches, char sep) {
  if (text.size() > 6) return false;
  std::size_t i = 0;
  if (field.signedValue && !text.empty() && text[0] == '-') i = 1;
  int decimals = -1;  // -1: no separator yet
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == sep && decimals < 0) {
      decimals = 0;
    } else if (c >= '0' && c <= '9') {
      if (decimals >= 0 && ++decimals > (inches ? 2 : 1)) return false;
    } else {
      return false;
    }
  }
  const std::int64_t value = parseThousandths(text, sep);
  return value <= field.limit && value >= -field.limit;
}

Typed undoTyping(std::string_view before, int caret) {
  return {std::string(before), std::clamp(caret - 1, 0, static_cast<int>(before.size())), false};
}

Typed typeNumber(std::string_view before, std::string_view after, int caret, const NumberField& field, bool inches,
                 char sep) {
  if (acceptsNumber(after, field, inches, sep)) return {std::string(after), caret, true};
  return undoTyping(before, caret);
}

std::int64_t fromMillimetres(std::int64_t thousandthsMm, bool inches) {
  if (!inches) return thousandthsMm;
  // Hundredths of an inch are thousandths of a millimetre divided by 254.
  const std::int64_t hundredths = thousandthsMm >= 0 ? (2 * thousandthsMm + 254) / 508
                                                     : -((-2 * thousandthsMm + 254) / 508);
  // Rounds to the nearest hundredth of an inch, halves away from zero. Example: 12000 gives 24254
  // / 508 = 47, so 470, shown as 0.47.
  return hundredths * 10;
}

std::string spinNumber(std::string_view text, int direction, const NumberField& field, bool inches, char sep) {
  // One step is 0.01 inch or 0.1 millimetre. The result is clamped to the spin range, so spinning
  // pulls a typed value from outside that range back inside.
  const std::int64_t step = inches ? 10 : 100;
  const std::int64_t value = parseThousandths(text, sep) + (direction > 0 ? step : -step);
  const std::int64_t clamped =
      std::clamp(value, fromMillimetres(field.spinMinimumMm, inches), fromMillimetres(field.spinMaximumMm, inches));
  return formatThousandths(clamped, inches, sep);
}

std::string rangeHint(std::int64_t minimumMm, std::int64_t maximumMm, bool inches, char sep) {
  return "[ " + formatThousandths(fromMillimetres(minimumMm, inches), inches, sep) + " - " +
         formatThousandths(fromMillimetres(maximumMm, inches), inches, sep) + " ]";
}

std::string withUnit(std::string_view text, bool inches) { return std::string(text) + (inches ? " \"" : " mm"); }

std::string unitLabel(bool inches) { return inches ? "\"" : "mm"; }

}  // namespace tessel::sizetool

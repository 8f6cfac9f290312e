// Number conversions of the adjustment values: entered decimal text to a
// scaled integer, rounding of scaled integers and of real numbers, and
// millimetres to inches.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessel::utility {

// Decimal text to thousandths: a minus sign first makes it negative,
// `separator` starts the fraction, other non-digits are skipped, a fourth
// fractional digit of 5 or more rounds up and ends the scan. Digits beyond
// what 64 bits hold are clamped, never wrapped.
std::int64_t scaledFromText(std::string_view text, char separator);

// A scaled integer to whole units: half the divisor with the value's sign
// added, then divided by 10^decimals, truncated toward zero.
std::int64_t roundScaled(std::int64_t value, int decimals);

// A real number rounded to k decimals (k = 0, 1 or 2), half away from zero
// by its (k+1)-th decimal.
double roundDecimals(double value, int k);

// Millimetres to inches, rounded to 2 decimals.
double millimetresToInches(double mm);

// "%.Nf" of a value with every "." replaced by `separator`.
std::string formatFixed(double value, int decimals, char separator);

// The text with `separator` read as a decimal point.
std::string withPoint(std::string_view text, char separator);

}  // namespace tessel::utility

/*
 * Implements the numeric helpers for adjustment values. scaledFromText parses text into
 * thousandths using an accumulator that saturates instead of overflowing; roundScaled and
 * roundDecimals round half away from zero. formatFixed and withPoint swap the decimal separator
 * for display and for reading.
 */
#include "utility/number_text.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace tessel::utility {
namespace {

// For any value below this limit, value * 10 + 9 stays below the 64-bit maximum, so accumulate can
// never overflow; once reached, the value stays at the limit.
constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 100;

std::int64_t accumulate(std::int64_t value, int digit) {
  if (value >= kLimit) return kLimit;  // far beyond any field's limits
  return value * 10 + digit;
}

}  // namespace

std::int64_t scaledFromText(std::string_view text, char separator) {
  bool negative = false;
  bool fraction = false;
  int fractionDigits = 0;
  std::int64_t value = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 0 && c == '-') {
      negative = true;
      continue;
    }
    if (c == separator && !fraction) {
      fraction = true;
      continue;
    }
    if (c < '0' || c > '9') continue;
    // For example, "1.2345" reads 1234, then the 5 raises it to 1235 and parsing stops. The digit
    // is added before the sign is applied, so negative numbers round away from zero too.
    if (fraction && fractionDigits == 3) {  // the digit after the third decimal rounds
      if (c >= '5') ++value;
      break;
    }
    value = accumulate(value, c - '0');
    if (fraction) ++fractionDigits;
  }
  // Pads to thousandths: "12" becomes 12000 and "1.5" becomes 1500.
  for (; fractionDigits < 3; ++fractionDigits) value = accumulate(value, 0);
  return negative ? -value : value;
}

std::int64_t roundScaled(std::int64_t value, int decimals) {
  std::int64_t divisor = 1;
  for (int i = 0; i < decimals; ++i) divisor *= 10;
  const std::int64_t half = divisor / 2;
  // With 3 decimals: 1500 gives (1500+500)/1000 = 2, -1500 gives -2000/1000 = -2, and 1499 gives
  // 1.
  return (value < 0 ? value - half : value + half) / divisor;
}

double roundDecimals(double value, int k) {
  const double magnitude = std::fabs(value);
  const double scale = std::pow(10.0, k + 1);
  const double scaled = magnitude * scale;
  if (!(scaled < 1.8e19)) return value;  // beyond an unsigned 64-bit integer: nothing to round
  // Example with k = 0 and 0.5: scaled is 5, its last digit 5 raises n to 15, and 15/10 gives 1.0.
  std::uint64_t n = static_cast<std::uint64_t>(scaled);
  if (n % 10 >= 5) n += 10;
  n /= 10;
  const double rounded = static_cast<double>(n) / std::pow(10.0, k);
  return value < 0 ? -rounded : rounded;
}

// 25.4 mm gives 1.0 inch.
double millimetresToInches(double mm) { return roundDecimals(mm / 25.4, 2); }

std::string formatFixed(double value, int decimals, char separator) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  // With ',' as the separator, 1.5 at 2 decimals becomes "1,50".
  if (separator != '.')
    for (char& c : text)
      if (c == '.') c = separator;
  return text;
}

std::string withPoint(std::string_view text, char separator) {
  std::string out(text);
  if (separator != '.')
    for (char& c : out)
      if (c == separator) c = '.';
  return out;
}

}  // namespace tessel::utility

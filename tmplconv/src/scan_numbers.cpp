/*
 * Implements the header's decimal and hex scanners through one base-parameterized routine, plus a
 * rounding multiply-divide. scan skips white space, a sign and for base 16 a "0x" prefix, then
 * adds up digits while holding the running value at 2^33 so it cannot overflow, and finally clamps
 * the signed value into 32 bits. mulDiv works on magnitudes in 64 bits and puts the sign back at
 * the end.
 */
#include "scan_numbers.h"

#include <cstdlib>
#include <limits>

namespace tessel::tmplconv {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int digitValue(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  // Digits at or above the base are rejected: 'a' in base 10 gives -1.
  return d < base ? d : -1;
}

std::optional<Scanned> scan(std::string_view s, std::size_t pos, int base) {
  while (pos < s.size() && isSpace(s[pos])) ++pos;
  bool negative = false;
  if (pos < s.size() && (s[pos] == '-' || s[pos] == '+')) negative = s[pos++] == '-';
  // "0x" is skipped only before a hex digit, so "0xg" scans as 0 and stops at the 'x'.
  if (base == 16 && pos + 1 < s.size() && s[pos] == '0' && (s[pos + 1] == 'x' || s[pos + 1] == 'X') &&
      pos + 2 < s.size() && digitValue(s[pos + 2], 16) >= 0)
    pos += 2;
  std::int64_t v = 0;
  const std::size_t first = pos;
  constexpr std::int64_t kCap = std::int64_t{1} << 33;
  for (; pos < s.size(); ++pos) {
    const int d = digitValue(s[pos], base);
    if (d < 0) break;
    v = v * base + d;
    // Above 2^33 the value stays there, which the clamps below then turn into a limit:
    // "99999999999" gives 2147483647 and "-99999999999" gives -2147483648.
    if (v > kCap) v = kCap;
  }
  // No digits, even after a sign, means nothing was scanned.
  if (pos == first) return std::nullopt;
  if (negative) v = -v;
  if (v > std::numeric_limits<std::int32_t>::max()) v = std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) v = std::numeric_limits<std::int32_t>::min();
  return Scanned{static_cast<std::int32_t>(v), pos};
}

}  // namespace

std::optional<Scanned> scanDecimal(std::string_view s, std::size_t pos) { return scan(s, pos, 10); }
std::optional<Scanned> scanHex(std::string_view s, std::size_t pos) { return scan(s, pos, 16); }

std::int32_t mulDiv(std::int32_t value, std::int32_t numerator, std::int32_t denominator) {
  if (denominator == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
  const bool negative = (product < 0) != (denominator < 0);
  const std::uint64_t p = static_cast<std::uint64_t>(product < 0 ? -product : product);
  const std::uint64_t d = static_cast<std::uint64_t>(denominator < 0 ? -static_cast<std::int64_t>(denominator)
                                                                     : static_cast<std::int64_t>(denominator));
  // Adding half the divisor rounds halves up on the magnitude: mulDiv(20, 203, 100) gives (4060 +
  // 50) / 100 = 41, and -20 gives -41.
  const std::uint64_t q = (p + d / 2) / d;
  if (q > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return -1;
  return negative ? -static_cast<std::int32_t>(q) : static_cast<std::int32_t>(q);
}

}  // namespace tessel::tmplconv

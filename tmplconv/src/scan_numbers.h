// Number scanning with the rules of the C library's "%d" and "%x" conversions,
// which the template format relies on: leading white space, an optional
// sign, then digits (for "%x" after an optional "0x"); the rest is ignored.
// Values beyond 32 bits are held at the nearest limit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tessel::tmplconv {

struct Scanned {
  std::int32_t value = 0;
  std::size_t end = 0;  // position after the last digit
};

std::optional<Scanned> scanDecimal(std::string_view s, std::size_t pos = 0);
std::optional<Scanned> scanHex(std::string_view s, std::size_t pos = 0);

// "%d,%d,...": N numbers separated by single commas; the numbers after the
// first that fails keep `preset`.
template <std::size_t N>
std::array<std::int32_t, N> scanDecimalList(std::string_view s, std::int32_t preset) {
  std::array<std::int32_t, N> out;
  out.fill(preset);
  std::size_t pos = 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) {
      if (pos >= s.size() || s[pos] != ',') break;
      ++pos;
    }
    const auto n = scanDecimal(s, pos);
    if (!n) break;
    out[i] = n->value;
    pos = n->end;
  }
  return out;
}

// Multiplies and divides with rounding to the nearest integer, halves away
// from zero, through a 64-bit product; a divisor of 0 or a result beyond 32
// bits gives -1.
std::int32_t mulDiv(std::int32_t value, std::int32_t numerator, std::int32_t denominator);

}  // namespace tessel::tmplconv

/*
 * Decides the answer to the two recognised drawing escapes. answerDrawEscape handles the support
 * query by reading the escape number being asked about. For encapsulated PostScript it skips the
 * fixed header, trims the data to its own length word and hands the rest to hasBoundingBox. That
 * function finds the key and then needs four blank-separated numbers, each scanned by number.
 */
#include "draw_escape.h"

#include <algorithm>
#include <string_view>

#include "common/byte_writer.h"

namespace tessel::driver {
namespace {

bool blank(std::uint8_t c) { return c == ' ' || c == '\t'; }
bool digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// One number: optional sign, digits, optional fraction of up to five digits.
bool number(std::span<const std::uint8_t> t, std::size_t& at) {
  if (at < t.size() && (t[at] == '+' || t[at] == '-')) ++at;
  const std::size_t start = at;
  while (at < t.size() && digit(t[at])) ++at;
  // A sign alone, or no digits at all, fails; a point followed by no digits, as in "12.", is
  // accepted.
  if (at == start) return false;
  if (at < t.size() && t[at] == '.') {
    ++at;
    const std::size_t fraction = at;
    while (at < t.size() && digit(t[at])) ++at;
    if (at - fraction > 5) return false;
  }
  return true;
}

}  // namespace

bool hasBoundingBox(std::span<const std::uint8_t> text) {
  static constexpr std::string_view kKey = "%%BoundingBox:";
  const auto found = std::search(text.begin(), text.end(), kKey.begin(), kKey.end());
  // Only the first occurrence is checked, so a malformed first box fails even when a later one
  // would pass.
  if (found == text.end()) return false;
  std::size_t at = static_cast<std::size_t>(found - text.begin()) + kKey.size();
  // Blanks before the first number are optional, so "%%BoundingBox:0 0 612 792" passes; nothing
  // after the fourth number is examined, and "(atend)" fails.
  for (int i = 0; i < 4; ++i) {
    const std::size_t before = at;
    while (at < text.size() && blank(text[at])) ++at;
    if (i > 0 && at == before) return false;  // numbers are separated by blanks
    if (!number(text, at)) return false;
  }
  return true;
}

EscapeAnswer answerDrawEscape(std::uint32_t escape, std::span<const std::uint8_t> input) {
  if (escape == kEscapeQuerySupport) {
    // The asked escape is a 16-bit word at the start of the input.
    if (input.size() < 2) return EscapeAnswer::No;
    const std::uint16_t asked = loadU16(input, 0);
    return asked == kEscapeQuerySupport || asked == kEscapeEncapsulatedPostScript ? EscapeAnswer::Yes
                                                                                  : EscapeAnswer::No;
  }
  if (escape != kEscapeEncapsulatedPostScript) return EscapeAnswer::No;
  if (input.size() < kPostScriptHeaderSize) return EscapeAnswer::InvalidInput;
  // The input's own length may be shorter than the buffer, never longer.
  const std::size_t length = std::min<std::size_t>(loadU32(input, 0), input.size());
  // Example: a 100-byte buffer with length word 60 searches bytes 32 to 59; a word of 1000 is
  // clamped to 100; a word below 32 is invalid input.
  if (length < kPostScriptHeaderSize) return EscapeAnswer::InvalidInput;
  return hasBoundingBox(input.subspan(kPostScriptHeaderSize, length - kPostScriptHeaderSize))
             ? EscapeAnswer::Yes
             : EscapeAnswer::InvalidInput;
}

}  // namespace tessel::driver

/*
 * Appends little-endian values to a vector the writer owns, and patches values that were written
 * earlier. Fixed text fields always take exactly their width and always end in at least one zero,
 * so a reader can stop at the first zero.
 */
#include "common/byte_writer.h"

#include <stdexcept>

namespace tessel {

void ByteWriter::put(std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::patch(std::size_t at, std::uint64_t v, int width) {
  // A patch may only overwrite bytes that already exist; on failure it throws before changing
  // anything.
  if (at + static_cast<std::size_t>(width) > bytes_.size()) throw std::out_of_range("ByteWriter::patch past the end");
  for (int i = 0; i < width; ++i) bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void ByteWriter::patchU8(std::size_t at, std::uint8_t v) { patch(at, v, 1); }

void ByteWriter::fixedText(std::string_view s, std::size_t width) {
  if (width == 0) return;
  // Text is cut to width - 1, so "abcdef" in 4 bytes becomes "abc" followed by one zero, and "ab"
  // becomes "ab" followed by two zeros; a width of 0 writes nothing.
  const std::size_t n = std::min(s.size(), width - 1);
  text(s.substr(0, n));
  zeros(width - n);
}

void ByteWriter::fixedText16(std::u16string_view s, std::size_t units) {
  if (units == 0) return;
  const std::size_t n = std::min(s.size(), units - 1);
  for (std::size_t i = 0; i < n; ++i) u16(s[i]);
  // The padding is counted in code units, so it takes two zero bytes per unit.
  zeros(2 * (units - n));
}

}  // namespace tessel

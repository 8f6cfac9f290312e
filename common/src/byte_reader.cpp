/*
 * Reads little-endian values from a borrowed span. Every read goes through get or bytes, which
 * first check the failed flag and the remaining length. Once a read fails, the flag stays set and
 * every later read returns zero or an empty result without moving the offset; seek changes the
 * offset but never clears the flag.
 */
#include "common/byte_reader.h"

namespace tessel {

std::uint64_t ByteReader::get(int width) {
  if (!ok_ || remaining() < static_cast<std::size_t>(width)) {
    ok_ = false;
    return 0;
  }
  std::uint64_t v = 0;
  // The lowest byte comes first, so the bytes 34 12 give 0x1234.
  for (int i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(bytes_[offset_ + i]) << (8 * i);
  offset_ += static_cast<std::size_t>(width);
  return v;
}

std::uint8_t ByteReader::u8() { return static_cast<std::uint8_t>(get(1)); }

std::span<const std::uint8_t> ByteReader::bytes(std::size_t n) {
  if (!ok_ || remaining() < n) {
    ok_ = false;
    return {};
  }
  auto out = bytes_.subspan(offset_, n);
  offset_ += n;
  return out;
}

std::string ByteReader::fixedText(std::size_t width) {
  // The whole field is always consumed even when a zero comes early, so the next field starts
  // right after it; a short input gives an empty string.
  auto field = bytes(width);
  std::string s;
  for (auto b : field) {
    if (b == 0) break;
    s.push_back(static_cast<char>(b));
  }
  return s;
}

std::u16string ByteReader::fixedText16(std::size_t units) {
  auto field = bytes(units * 2);
  std::u16string s;
  for (std::size_t i = 0; i + 1 < field.size(); i += 2) {
    // Each code unit is two bytes with the low byte first, and the units*2 bytes are consumed
    // whatever the text length.
    const char16_t c = static_cast<char16_t>(field[i] | (field[i + 1] << 8));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

bool ByteReader::seek(std::size_t offset) {
  // An offset equal to the size is allowed and leaves the reader at the end.
  if (offset > bytes_.size()) {
    ok_ = false;
    return false;
  }
  offset_ = offset;
  return true;
}

}  // namespace tessel

// Reads little-endian fields from a byte span with bounds checks. A read past
// the end sets the failed flag, returns zeros and never touches memory
// outside the span; callers check ok() once after a group of reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tessel {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint8_t u8();
  std::uint16_t u16() { return static_cast<std::uint16_t>(get(2)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(get(4)); }
  std::uint64_t u64() { return get(8); }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  // The next n bytes; an empty span (and failure) when fewer remain.
  std::span<const std::uint8_t> bytes(std::size_t n);
  // A fixed narrow text field: the bytes up to the first zero.
  std::string fixedText(std::size_t width);
  // A fixed UTF-16 field of `units` code units: up to the first zero unit.
  std::u16string fixedText16(std::size_t units);
  void skip(std::size_t n) { (void)bytes(n); }
  bool seek(std::size_t offset);

  std::size_t offset() const { return offset_; }
  std::size_t remaining() const { return bytes_.size() - offset_; }
  bool atEnd() const { return offset_ == bytes_.size(); }
  bool ok() const { return ok_; }

 private:
  std::uint64_t get(int width);
  std::span<const std::uint8_t> bytes_;
  std::size_t offset_ = 0;
  bool ok_ = true;
};

}  // namespace tessel

// A record of fixed size held as its little-endian bytes. Fields are read and
// written by offset; the offsets of the named accessors are template
// arguments, so a field that would reach past the record fails to compile.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tessel::driver {

template <std::size_t N>
class FixedRecord {
 public:
  static constexpr std::size_t kSize = N;

  FixedRecord() { bytes_.fill(0); }
  // The first N bytes of `bytes`, zero-padded when it is shorter.
  explicit FixedRecord(std::span<const std::uint8_t> bytes) {
    bytes_.fill(0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), N), bytes_.begin());
  }

  std::span<const std::uint8_t, N> bytes() const { return bytes_; }
  std::span<std::uint8_t, N> bytes() { return bytes_; }
  friend bool operator==(const FixedRecord&, const FixedRecord&) = default;

  // Fields by run-time offset; a field past the end reads 0 and is not written.
  std::uint8_t u8At(std::size_t at) const { return at < N ? bytes_[at] : 0; }
  std::uint16_t u16At(std::size_t at) const { return at + 2 <= N ? load(at, 2) : 0; }
  std::uint32_t u32At(std::size_t at) const { return at + 4 <= N ? load(at, 4) : 0; }
  void setU8At(std::size_t at, std::uint8_t v) {
    if (at < N) bytes_[at] = v;
  }
  void setU16At(std::size_t at, std::uint16_t v) {
    if (at + 2 <= N) store(at, v, 2);
  }
  void setU32At(std::size_t at, std::uint32_t v) {
    if (at + 4 <= N) store(at, v, 4);
  }

 protected:
  template <std::size_t At>
  std::uint8_t u8() const {
    static_assert(At + 1 <= N);
    return bytes_[At];
  }
  template <std::size_t At>
  std::int8_t i8() const {
    return static_cast<std::int8_t>(u8<At>());
  }
  template <std::size_t At>
  std::uint16_t u16() const {
    static_assert(At + 2 <= N);
    return static_cast<std::uint16_t>(load(At, 2));
  }
  template <std::size_t At>
  std::int16_t i16() const {
    return static_cast<std::int16_t>(u16<At>());
  }
  template <std::size_t At>
  std::uint32_t u32() const {
    static_assert(At + 4 <= N);
    return load(At, 4);
  }
  template <std::size_t At>
  std::int32_t i32() const {
    return static_cast<std::int32_t>(u32<At>());
  }
  template <std::size_t At>
  void setU8(std::uint8_t v) {
    static_assert(At + 1 <= N);
    bytes_[At] = v;
  }
  template <std::size_t At>
  void setU16(std::uint16_t v) {
    static_assert(At + 2 <= N);
    store(At, v, 2);
  }
  template <std::size_t At>
  void setU32(std::uint32_t v) {
    static_assert(At + 4 <= N);
    store(At, v, 4);
  }
  // A UTF-16 text field of `Units` code units, up to its first zero unit.
  template <std::size_t At, std::size_t Units>
  std::u16string text16() const {
    static_assert(At + 2 * Units <= N);
    std::u16string out;
    for (std::size_t i = 0; i < Units; ++i) {
      const auto c = static_cast<char16_t>(load(At + 2 * i, 2));
      if (c == 0) break;
      out.push_back(c);
    }
    return out;
  }
  // Writes the text cut to Units - 1 units and zero-pads the field.
  template <std::size_t At, std::size_t Units>
  void setText16(std::u16string_view text) {
    static_assert(At + 2 * Units <= N);
    for (std::size_t i = 0; i < Units; ++i)
      store(At + 2 * i, i + 1 < Units && i < text.size() ? text[i] : 0, 2);
  }

 private:
  std::uint32_t load(std::size_t at, int width) const {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | bytes_[at + i];
    return v;
  }
  void store(std::size_t at, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::array<std::uint8_t, N> bytes_;
};

}  // namespace tessel::driver

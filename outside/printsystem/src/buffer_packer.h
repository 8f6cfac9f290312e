// Fills a caller's buffer the spooler's way: a fixed structure first, the
// texts and blobs it points to behind it, and the full size reported even
// when the buffer is too small.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tessel::printsystem {

class BufferPacker {
 public:
  explicit BufferPacker(std::size_t structSize) : need_(align(structSize)) {}

  // Measuring: reserve room for a text or blob.
  void reserve(const std::u16string& text) { need_ += align((text.size() + 1) * sizeof(char16_t)); }
  void reserve(const std::vector<std::uint8_t>& blob) { need_ += align(blob.size()); }
  std::size_t needed() const { return need_; }

  // Filling, after a check that the buffer holds needed() bytes.
  void begin(void* buffer) {
    base_ = static_cast<std::uint8_t*>(buffer);
    at_ = 0;
  }
  void* structure(std::size_t structSize) {
    at_ = align(structSize);
    std::memset(base_, 0, at_);
    return base_;
  }
  const char16_t* put(const std::u16string& text) {
    auto* p = base_ + at_;
    std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    at_ += align((text.size() + 1) * sizeof(char16_t));
    return reinterpret_cast<const char16_t*>(p);
  }
  const void* put(const std::vector<std::uint8_t>& blob) {
    if (blob.empty()) return nullptr;
    auto* p = base_ + at_;
    std::memcpy(p, blob.data(), blob.size());
    at_ += align(blob.size());
    return p;
  }

 private:
  static std::size_t align(std::size_t n) { return (n + 7) & ~std::size_t{7}; }
  std::size_t need_;
  std::uint8_t* base_ = nullptr;
  std::size_t at_ = 0;
};

}  // namespace tessel::printsystem

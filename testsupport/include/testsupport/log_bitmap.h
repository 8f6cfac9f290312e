// The print log's label bitmaps read back: 1-bit pictures of 832 dots, rows
// bottom-up, 104 bytes each after the 62-byte headers; index 1 is black.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "common/byte_writer.h"
#include "platform/files.h"

namespace tessel::testing {

struct LogBitmap {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bytes;
  bool black(int x, int y) const {
    const std::size_t row = 62 + static_cast<std::size_t>(height - 1 - y) * 104;
    return (bytes[row + x / 8] >> (7 - x % 8)) & 1;
  }
};

// An empty bitmap (0 x 0) when the file is missing or its size disagrees
// with its header.
inline LogBitmap readLogBitmap(const std::filesystem::path& path) {
  LogBitmap b;
  const auto bytes = platform::readFile(path);
  if (!bytes || bytes->size() < 62) return b;
  b.bytes = *bytes;
  b.width = static_cast<int>(loadU32(b.bytes, 18));
  b.height = static_cast<int>(loadU32(b.bytes, 22));
  if (b.width < 0 || b.height < 0 || b.bytes.size() != 62 + static_cast<std::size_t>(b.height) * 104)
    b = LogBitmap{};
  return b;
}

}  // namespace tessel::testing

/*
 * Encodes bytes in PackBits. packBits scans the input once, holding a pending literal and a
 * pending repeat of the current byte, and flushes them through literal and repeat, which split at
 * 128. writeCompressedLine wraps the result in a raster line command, or falls back to one raw
 * literal.
 */
#include "driver/render/packbits.h"

#include <cstring>

#include "common/printer_commands.h"

namespace tessel::render {

namespace {

// Each chunk is a count byte n - 1 (0 to 127) followed by n bytes; 300 bytes go out as chunks of
// 128, 128 and 44.
std::uint8_t* literal(std::uint8_t* out, const std::uint8_t* from, std::size_t count) {
  while (count > 0) {
    const std::size_t n = count > 128 ? 128 : count;
    *out++ = static_cast<std::uint8_t>(n - 1);
    std::memcpy(out, from, n);
    out += n;
    from += n;
    count -= n;
  }
  return out;
}

// A run of `length` copies of c (length >= 2).
std::uint8_t* repeat(std::uint8_t* out, std::uint8_t c, std::size_t length) {
  while (length > 0) {
    std::size_t n = length > 128 ? 128 : length;
    // For example, a length of 129 is split as 127 and 2 rather than 128 and 1.
    if (length - n == 1) --n;  // never leave a run of one behind
    if (n == 1) {
      *out++ = 0;
      *out++ = c;
    } else {
      *out++ = static_cast<std::uint8_t>(1 - static_cast<int>(n));
      *out++ = c;
    }
    length -= n;
  }
  return out;
}

}  // namespace

std::size_t packBits(std::span<const std::uint8_t> in, std::uint8_t* out) {
  if (in.empty()) return 0;
  std::uint8_t* o = out;
  const std::uint8_t* data = in.data();
  const std::size_t n = in.size();
  std::uint8_t c = data[0];
  std::size_t literalStart = 0;
  // Trace of A A B: the second A flushes nothing and sets j = 1, B writes FF A and starts a
  // literal at 2, and the end writes 00 B, giving 4 bytes.
  std::size_t i = 1;  // pending literal bytes, ending with c
  std::size_t j = 0;  // extra copies of c in the pending repeat
  for (std::size_t pos = 1; pos < n; ++pos) {
    const std::uint8_t x = data[pos];
    if (x == c) {
      // The last pending literal byte is c itself and joins the run, so only the bytes before it
      // are flushed.
      if (i > 1) o = literal(o, data + literalStart, i - 1);
      i = 0;
      ++j;
    } else {
      if (j > 0) {
        o = repeat(o, c, j + 1);
        literalStart = pos;
      }
      ++i;
      c = x;
      j = 0;
    }
  }
  if (j > 0) {
    o = repeat(o, c, j + 1);
  } else {
    o = literal(o, data + literalStart, i);
  }
  return static_cast<std::size_t>(o - out);
}

std::size_t writeCompressedLine(std::span<const std::uint8_t> line, std::uint8_t* out) {
  std::uint8_t encoded[packBitsBound(256)];
  const std::size_t n = line.size();
  // Lines over 256 bytes would not fit `encoded`, so m is set past n to force the raw form.
  const std::size_t m = n <= 256 ? packBits(line, encoded) : n + 1;
  out[0] = cmd::kRasterLine;
  out[1] = 0;
  // An encoding of equal length is still preferred. Raw, a 104-byte line takes 108 bytes: 67 00,
  // then 105 and 103 as bytes, then the data.
  if (m <= n) {
    out[2] = static_cast<std::uint8_t>(m);
    std::memcpy(out + 3, encoded, m);
    return 3 + m;
  }
  out[2] = static_cast<std::uint8_t>(n + 1);
  out[3] = static_cast<std::uint8_t>(n - 1);
  std::memcpy(out + 4, line.data(), n);
  return 4 + n;
}

}  // namespace tessel::render

/*
 * Decodes one PackBits-compressed raster line into a buffer of fixed size. The loop reads one
 * signed header byte at a time: 0..127 copies the next header+1 bytes, -1..-127 repeats the next
 * byte 1-header times, and -128 is skipped. The call succeeds only when the output is filled
 * exactly.
 */
#include "printer_decoder/packbits.h"

#include <algorithm>
#include <cstring>

namespace tessel::printer {

namespace {
bool fail(std::string* error, const char* what) {
  if (error) *error = what;
  return false;
}
}  // namespace

bool unpackBits(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::string* error) {
  // What fits is written even when the data is faulty, as the printer prints
  // what a damaged line holds.
  std::size_t i = 0;
  std::size_t o = 0;
  while (i < in.size()) {
    // The cast reads the header as signed, so 0xFE is -2, a repeat of 3 bytes.
    const auto header = static_cast<std::int8_t>(in[i++]);
    if (header >= 0) {
      const std::size_t count = static_cast<std::size_t>(header) + 1;
      // have is cut by the input's end and fits by the output's room; the message tells which of
      // the two fell short.
      const std::size_t have = std::min(count, in.size() - i);
      const std::size_t fits = std::min(have, out.size() - o);
      std::memcpy(out.data() + o, in.data() + i, fits);
      if (fits < count) {
        return fail(error, fits < have ? "literal run overflows the raster line"
                                       : "literal run runs past the end of the line data");
      }
      i += count;
      o += count;
    } else if (header != -128) {
      const std::size_t count = static_cast<std::size_t>(1 - header);
      if (i >= in.size()) return fail(error, "repeat run without its byte");
      const std::size_t fits = std::min(count, out.size() - o);
      std::memset(out.data() + o, in[i++], fits);
      if (fits < count) return fail(error, "repeat run overflows the raster line");
      o += count;
    }
  }
  // Output that is left short also fails: every raster line must be filled completely.
  if (o != out.size()) return fail(error, "compressed line decodes to fewer bytes than a raster line");
  return true;
}

}  // namespace tessel::printer

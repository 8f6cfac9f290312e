// TIFF PackBits run-length decoding as the printer applies it to a raster
// line: headers 0..127 copy header + 1 literal bytes, -1..-127 repeat the
// next byte 1 - header times, -128 is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tessel::printer {

// Decodes `in` into `out`, which must be filled exactly. False (with a reason
// in `error`) when the data runs short, overflows `out` or leaves it
// partly filled; what fits is written all the same.
bool unpackBits(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::string* error = nullptr);

}  // namespace tessel::printer

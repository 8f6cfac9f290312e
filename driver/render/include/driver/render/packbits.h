// TIFF PackBits run-length encoding of a raster line, as the printer expects
// it: two equal bytes already form a repeat run. Runs and literals longer
// than 128 bytes are split (a raster line of 104 bytes never needs that).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tessel::render {

// Worst-case encoded size of n bytes (a literal byte and a run of two
// alternating costs 4 bytes for 3).
constexpr std::size_t packBitsBound(std::size_t n) { return n + (n + 2) / 3 + 2; }

// Encodes `in` into `out` (at least packBitsBound(in.size()) bytes); returns
// the encoded size.
std::size_t packBits(std::span<const std::uint8_t> in, std::uint8_t* out);

// One raster line as it goes into the stream with compression on: 67 00 m
// and the encoded bytes, or, when encoding does not make it shorter than or
// equal to the line, 67 00 (n + 1), n - 1 and the raw bytes (a single
// literal run). Returns the bytes written (at most n + 4).
std::size_t writeCompressedLine(std::span<const std::uint8_t> line, std::uint8_t* out);

}  // namespace tessel::render

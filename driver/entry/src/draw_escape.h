// The drawing escapes the driver answers: the support query (8) and the
// check of encapsulated PostScript (4116), whose data must carry a
// "%%BoundingBox:" with four numbers.
#pragma once

#include <cstdint>
#include <span>

namespace tessel::driver {

inline constexpr std::uint32_t kEscapeQuerySupport = 8;
inline constexpr std::uint32_t kEscapeEncapsulatedPostScript = 4116;
inline constexpr std::size_t kPostScriptHeaderSize = 32;

enum class EscapeAnswer { No, Yes, InvalidInput };

// Reads only the bytes given (and no further than the input's own length
// word says).
EscapeAnswer answerDrawEscape(std::uint32_t escape, std::span<const std::uint8_t> input);
// True when the text holds "%%BoundingBox:" followed by four numbers.
bool hasBoundingBox(std::span<const std::uint8_t> text);

}  // namespace tessel::driver

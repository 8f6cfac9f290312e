// Character codes of the printer: the text code of each character of a
// template text (one 16-bit unit), and the display codes that the printer's
// panel shows for a title.
#pragma once

#include <cstdint>
#include <string_view>

#include "library_state.h"

namespace tessel::tmplconv {

inline constexpr std::uint16_t kNoTextCode = 0x1B7F;

// JIS X 0208 code of a Shift-JIS pair; 0 when the pair has none.
std::uint16_t shiftJisToJis(std::uint8_t lead, std::uint8_t trail);

struct TextEncoding {
  CharacterMode mode = CharacterMode::Single0;
  std::uint16_t codePage = 0;
  bool doubleByte() const { return mode == CharacterMode::Japanese; }
};

// Text code of the character at `pos` (a Shift-JIS pair in Japanese mode is
// one character); `length` receives its length in bytes.
std::uint16_t textCode(std::string_view s, std::size_t pos, const TextEncoding& enc, std::size_t* length);
// Text code of a single byte.
std::uint16_t textCodeOfByte(std::uint8_t c, const TextEncoding& enc);

struct DisplayCodes {
  std::uint16_t first = 0x00FE;
  std::uint16_t second = 0x0020;  // 0x0020: none
};

DisplayCodes displayCodes(std::string_view s, std::size_t pos, const TextEncoding& enc, std::size_t* length);
// Display codes of a Japanese-mode text code.
DisplayCodes displayCodesOfTextCode(std::uint16_t code);

}  // namespace tessel::tmplconv

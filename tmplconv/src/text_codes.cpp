/*
 * Turns template text into printer codes: bytes or Shift JIS pairs become text codes, and those
 * become one or two display codes through the lookup tables. Japanese mode takes the text-code
 * path, while other modes map each byte straight through a single-byte table.
 */
#include "text_codes.h"

#include "content_text.h"
#include "display_code_tables.h"

namespace tessel::tmplconv {

// Invalid lead or trail bytes give 0; for example lead 0x82 with trail 0xA0 gives hi 0x23 and lo
// 0x9F, which passes 0x9E and becomes 0x2422.
std::uint16_t shiftJisToJis(std::uint8_t lead, std::uint8_t trail) {
  const bool leadOk = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF);
  const bool trailOk = trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
  if (!leadOk || !trailOk) return 0;
  int hi = lead - (lead <= 0x9F ? 0x71 : 0xB1);
  hi = hi * 2 + 1;
  int lo = trail > 0x7F ? trail - 1 : trail;
  if (lo >= 0x9E) {
    lo -= 0x7D;
    ++hi;
  } else {
    lo -= 0x1F;
  }
  return static_cast<std::uint16_t>((hi << 8) | lo);
}

std::uint16_t textCodeOfByte(std::uint8_t c, const TextEncoding& enc) {
  // Control bytes below 0x20 have no text code.
  if (c < 0x20) return kNoTextCode;
  if (enc.mode == CharacterMode::Japanese) {
    if (c < 0x80) return static_cast<std::uint16_t>(0x1000 + c);
    if (c < 0xDF) return static_cast<std::uint16_t>(0x10A0 + c);
    return static_cast<std::uint16_t>(0x1141 + c);
  }
  if (c < 0x80) return static_cast<std::uint16_t>(0x1400 + c);
  const bool low = c < 0xE0;
  switch (enc.codePage) {
    case 1250: return static_cast<std::uint16_t>((low ? 0x16A0 : 0x1740) + c);
    case 1252: return static_cast<std::uint16_t>((low ? 0x19A0 : 0x1A40) + c);
    default: return static_cast<std::uint16_t>((low ? 0x14A0 : 0x1540) + c);
  }
}

std::uint16_t textCode(std::string_view s, std::size_t pos, const TextEncoding& enc, std::size_t* length) {
  const auto c = static_cast<std::uint8_t>(s[pos]);
  if (enc.doubleByte() && isShiftJisLead(c)) {
    *length = characterLength(s, pos, true);
    // The caller still advances by the length set here, so an unconvertible pair is skipped whole.
    if (*length == 1) return kNoTextCode;  // a lead byte without its trail byte
    const std::uint16_t jis = shiftJisToJis(c, static_cast<std::uint8_t>(s[pos + 1]));
    return jis ? jis : kNoTextCode;
  }
  *length = 1;
  return textCodeOfByte(c, enc);
}

DisplayCodes displayCodesOfTextCode(std::uint16_t code) {
  struct Range {
    std::uint16_t first;
    const std::uint16_t* table;
    std::size_t size;
  };
  const Range ranges[] = {
      {0x1020, kDisplayCodes1020.data(), kDisplayCodes1020.size()},
      {0x1120, kDisplayCodes1120.data(), kDisplayCodes1120.size()},
      {0x1220, kDisplayCodes1220.data(), kDisplayCodes1220.size()},
      {0x2121, kDisplayCodes2121.data(), kDisplayCodes2121.size()},
      {0x2221, kDisplayCodes2221.data(), kDisplayCodes2221.size()},
      {0x2321, kDisplayCodes2321.data(), kDisplayCodes2321.size()},
  };
  // Each table covers the codes from its first entry up to first + size; the first range holding
  // the code wins.
  for (const auto& r : ranges)
    if (code >= r.first && code < r.first + r.size) return {r.table[code - r.first], 0x0020};
  for (const std::uint16_t kanaRow : {0x2421, 0x2521}) {
    if (code >= kanaRow && code < kanaRow + kKanaDisplayCodes.size()) {
      const auto& k = kKanaDisplayCodes[code - kanaRow];
      return {k.first, k.second};
    }
  }
  switch (code) {
    case 0x472F: return {0x00A0, 0x0020};
    case 0x376E: return {0x00A2, 0x0020};
    case 0x467C: return {0x00A3, 0x0020};
    // Any code not covered by a table or a listed case gets 0x00FE.
    default: return {0x00FE, 0x0020};
  }
}

DisplayCodes displayCodes(std::string_view s, std::size_t pos, const TextEncoding& enc, std::size_t* length) {
  if (enc.mode != CharacterMode::Japanese) {
    *length = 1;
    // Outside Japanese mode every byte stands alone, even where it would be a Shift JIS lead byte.
    return {kSingleByteDisplayCodes[static_cast<std::uint8_t>(s[pos])], 0x0020};
  }
  return displayCodesOfTextCode(textCode(s, pos, enc, length));
}

}  // namespace tessel::tmplconv

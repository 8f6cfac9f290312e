// Display code tables: what the printer's front panel shows for each byte
// (single-byte modes) or text code (Japanese mode).
#pragma once

#include <array>
#include <cstdint>

namespace tessel::tmplconv {

struct KanaDisplayCodes {
  std::uint16_t first;
  std::uint16_t second;
};

extern const std::array<std::uint16_t, 256> kSingleByteDisplayCodes;
extern const std::array<std::uint16_t, 96> kDisplayCodes1020;  // text codes 0x1020..0x107F
extern const std::array<std::uint16_t, 95> kDisplayCodes1120;  // text codes 0x1120..0x117E
extern const std::array<std::uint16_t, 32> kDisplayCodes1220;  // text codes 0x1220..0x123F
extern const std::array<std::uint16_t, 95> kDisplayCodes2121;  // text codes 0x2121..0x217F
extern const std::array<std::uint16_t, 95> kDisplayCodes2221;  // text codes 0x2221..0x227F
extern const std::array<std::uint16_t, 95> kDisplayCodes2321;  // text codes 0x2321..0x237F
extern const std::array<KanaDisplayCodes, 95> kKanaDisplayCodes;  // by kana index

}  // namespace tessel::tmplconv

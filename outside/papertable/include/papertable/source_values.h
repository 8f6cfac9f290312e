// Numbers in paper table source files: the strict forms the compiler
// accepts (decimal with an optional minus sign, or "0x" and hexadecimal
// digits, nothing else), and the header values the compiled table needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sizetool/paper_model.h"

namespace tessel::papertable {

std::optional<std::int64_t> parseStrictInt(std::string_view text);

// The items of reserved_12_: exactly twelve decimal numbers 0..255.
std::optional<std::vector<std::uint8_t>> parseReserved12(std::string_view text);

// The numbers of nCompatiblePaperSizes (separated by commas or blanks); the
// first one is the single-label paper of a multi-label paper.
std::optional<std::vector<std::int64_t>> parseCodeList(std::string_view text);

// The model header as the compiled table holds it.
struct HeaderValues {
  char kind = '1';
  char kind2 = '2';
  std::u16string deviceName;
  std::uint8_t modelCode = 0;
  std::uint8_t seriesCode = 0;
  std::uint32_t deviceAbility01 = 0;
  std::uint32_t deviceAbility02 = 0;
  std::uint16_t headPins = 832;
  std::uint16_t minCopies = 1, maxCopies = 1, minCutEvery = 1, maxCutEvery = 1;
  std::int16_t defaultPaper = 0;
  std::uint16_t defaultLength = 0, defaultLengthDots = 0;
  std::uint16_t resolutionCount = 1, xResolution = 203, yResolution = 203;
};

}  // namespace tessel::papertable

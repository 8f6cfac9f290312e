// The integer keys of a paper section, in the order they are read and
// written (the clip values go Left, Right, Top, Bottom in the file).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

#include "sizetool/paper_model.h"

namespace tessel::sizetool::detail {

struct IntegerKey {
  std::string_view key;
  std::variant<std::int16_t PaperRecord::*, std::uint16_t PaperRecord::*> field;
};

inline constexpr std::array<IntegerKey, 24> kIntegerKeys = {{
    {"nType", &PaperRecord::nType},
    {"nPaperSize", &PaperRecord::nPaperSize},
    {"nPaperWidth", &PaperRecord::nPaperWidth},
    {"nImageAreaWidth", &PaperRecord::nImageAreaWidth},
    {"nPaperWidthRes", &PaperRecord::nPaperWidthRes},
    {"nImageAreaWidthRes", &PaperRecord::nImageAreaWidthRes},
    {"nPaperLength", &PaperRecord::nPaperLength},
    {"nImageAreaLength", &PaperRecord::nImageAreaLength},
    {"nPaperLengthRes", &PaperRecord::nPaperLengthRes},
    {"nImageAreaLengthRes", &PaperRecord::nImageAreaLengthRes},
    {"nPhysicalOffsetX", &PaperRecord::nPhysicalOffsetX},
    {"nPhysicalOffsetY", &PaperRecord::nPhysicalOffsetY},
    {"wPinOffsetLeft", &PaperRecord::wPinOffsetLeft},
    {"wPinOffsetRight", &PaperRecord::wPinOffsetRight},
    {"nMaxFeed", &PaperRecord::nMaxFeed},
    {"nMaxLength", &PaperRecord::nMaxLength},
    {"nMinLength", &PaperRecord::nMinLength},
    {"wSplit", &PaperRecord::wSplit},
    {"nClipInfoLeft", &PaperRecord::nClipInfoLeft},
    {"nClipInfoRight", &PaperRecord::nClipInfoRight},
    {"nClipInfoTop", &PaperRecord::nClipInfoTop},
    {"nClipInfoBottom", &PaperRecord::nClipInfoBottom},
    {"nVirtualOffsetX", &PaperRecord::nVirtualOffsetX},
    {"nVirtualOffsetY", &PaperRecord::nVirtualOffsetY},
}};

// Text values are cut at 259 bytes, as by the profile functions' 260-byte buffer.
inline constexpr std::size_t kValueLimit = 259;
// The lookup default: a value starting with this byte counts as missing.
inline constexpr char kMissingMark = '\x01';
// Items of reserved_12_ that are looked at.
inline constexpr std::size_t kReserved12ScanLimit = 100;

}  // namespace tessel::sizetool::detail

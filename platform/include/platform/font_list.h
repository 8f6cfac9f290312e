// The font families installed for the screen, as a font enumeration of the
// original platform reports them: one entry per family with its face name and
// its pitch-and-family byte (low two bits the pitch, high four bits the
// family: 0x10 roman, 0x20 swiss, 0x30 modern, 0x40 script, 0x50 decorative).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessel::platform {

inline constexpr std::uint8_t kFixedPitch = 0x01;
inline constexpr std::uint8_t kVariablePitch = 0x02;
inline constexpr std::uint8_t kFamilyRoman = 0x10;
inline constexpr std::uint8_t kFamilySwiss = 0x20;
inline constexpr std::uint8_t kFamilyModern = 0x30;
inline constexpr std::uint8_t kFamilyScript = 0x40;
inline constexpr std::uint8_t kFamilyDecorative = 0x50;

struct FontFamily {
  std::string faceName;  // UTF-8
  bool fixedPitch = false;
  std::uint8_t pitchAndFamily = 0;
};

// Every installed family once, ordered by face name; empty when the font
// service is not available.
std::vector<FontFamily> installedFontFamilies();

// The pitch-and-family byte of a family: fixed-pitch fonts are "modern"
// (0x30); otherwise the family follows the face name (serif, sans, script,
// decorative words) and defaults to "don't care" (0x00).
std::uint8_t pitchAndFamilyOf(const std::string& faceName, bool fixedPitch);

}  // namespace tessel::platform

/*
 * Guesses a font's pitch-and-family byte from its face name. A fixed-pitch font is always modern
 * and fixed pitch; otherwise the lower-cased name is searched for key words.
 */
#include <algorithm>
#include <cctype>

#include "platform/font_list.h"

namespace tessel::platform {

std::uint8_t pitchAndFamilyOf(const std::string& faceName, bool fixedPitch) {
  if (fixedPitch) return kFamilyModern | kFixedPitch;
  std::string name(faceName);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto has = [&](const char* word) { return name.find(word) != std::string::npos; };
  std::uint8_t family = 0;
  // The first group that matches wins, so "sans serif" is Swiss, not Roman; no match leaves family
  // 0.
  if (has("mono") || has("courier") || has("console")) family = kFamilyModern;
  else if (has("sans") || has("gothic") || has("helvet") || has("arial")) family = kFamilySwiss;
  else if (has("serif") || has("roman") || has("mincho") || has("times")) family = kFamilyRoman;
  else if (has("script") || has("hand")) family = kFamilyScript;
  else if (has("symbol") || has("dings") || has("emoji")) family = kFamilyDecorative;
  return static_cast<std::uint8_t>(family | kVariablePitch);
}

}  // namespace tessel::platform

// ASCII case folding: the system's names (INI sections and keys, file names,
// printer and port names) compare without regard to ASCII case; bytes above
// 0x7F compare exactly.
#pragma once

#include <string_view>

namespace tessel {

constexpr char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

static_assert(equalsIgnoreCase("QMV73ed.QLD", "qmv73ED.qld"));

}  // namespace tessel

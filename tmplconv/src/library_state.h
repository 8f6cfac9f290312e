// The process-wide state that every export of the library works on. The host
// serialises all calls, so the state has no locks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "paper_table.h"

namespace tessel::tmplconv {

inline constexpr std::size_t kMaxInstalledFonts = 200;
inline constexpr std::size_t kFontFaceBytes = 32;  // with the terminating zero

struct InstalledFont {
  std::uint8_t pitchAndFamily = 0;  // masked with 0xF0
  std::string faceName;             // at most 31 bytes, host code page
};

// Text encoding of template text: 1 is the Japanese double-byte mode.
enum class CharacterMode { Single0 = 0, Japanese = 1, Single2 = 2 };

struct LibraryState {
  int lastError = 0;
  CharacterMode mode = CharacterMode::Single0;
  std::uint16_t codePage = 0;
  std::vector<InstalledFont> fonts;
  PaperTable papers;
  bool warning = false;  // an object could not be converted
  std::string hostString;
};

LibraryState& state();

// Initialisation from a driver directory (the paper data files are looked
// for in its subfolder "3", then in the directory itself) and a font list.
void initialiseState(LibraryState& s, const std::string& hostString, const std::filesystem::path& driverDirectory,
                     std::vector<InstalledFont> fonts);

// The installed font families of the machine, in the host's code page.
std::vector<InstalledFont> enumerateInstalledFonts(unsigned codePage);

// The host's ANSI code page: the setting TESSEL_ANSI_CODEPAGE when a host
// gives one, else the system root's locale, else 1252.
inline constexpr const char* kCodePageVariable = "TESSEL_ANSI_CODEPAGE";
unsigned hostAnsiCodePage();
// The driver directory of the system root; empty without a root.
std::filesystem::path driverDirectory();

}  // namespace tessel::tmplconv

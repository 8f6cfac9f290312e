/*
 * Keeps the one state that every export shares and fills it at initialisation: the host string,
 * the installed fonts (at most 200, names at most 31 bytes) and the paper tables read from the
 * driver directory. It also works out the host's ANSI code page and the driver directory, both
 * from the environment. Initialize calls hostAnsiCodePage, driverDirectory and
 * enumerateInstalledFonts first and passes their results to initialiseState.
 */
#include "library_state.h"

#include <charconv>

#include "platform/code_page.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/font_list.h"
#include "platform/system_root.h"

namespace tessel::tmplconv {
namespace {

constexpr const char* kPaperFiles[] = {"LXt9265a.bin", "LXt9265.bin"};

void loadPaperFile(PaperTable& table, const std::filesystem::path& dir, const char* name) {
  // The subfolder "3" is tried before the directory itself, with the name matched ignoring case; a
  // file found there that fails to load lets the search go on to the directory.
  for (const auto& folder : {dir / "3", dir}) {
    const auto found = platform::findFileNoCase(folder, name);
    if (found && table.load(*found)) return;
  }
}

}  // namespace

LibraryState& state() {
  // Built on the first call and kept for the life of the process.
  static LibraryState s;
  return s;
}

void initialiseState(LibraryState& s, const std::string& hostString, const std::filesystem::path& driverDir,
                     std::vector<InstalledFont> fonts) {
  s.hostString = hostString;
  // Mode and papers are reset on every call, so a second initialisation keeps no papers from the
  // first; without a driver directory the paper table stays empty.
  s.mode = CharacterMode::Single0;
  if (fonts.size() > kMaxInstalledFonts) fonts.resize(kMaxInstalledFonts);
  s.fonts = std::move(fonts);
  s.papers.clear();
  if (driverDir.empty()) return;
  for (const char* name : kPaperFiles) loadPaperFile(s.papers, driverDir, name);
}

std::vector<InstalledFont> enumerateInstalledFonts(unsigned codePage) {
  std::vector<InstalledFont> fonts;
  for (const auto& family : platform::installedFontFamilies()) {
    if (fonts.size() == kMaxInstalledFonts) break;
    // A name that cannot be converted to the code page is kept as its UTF-8 bytes.
    auto face = platform::toAnsi(platform::utf8ToUtf16(family.faceName), codePage);
    std::string name = face ? *face : family.faceName;
    if (name.size() > kFontFaceBytes - 1) name.resize(kFontFaceBytes - 1);
    fonts.push_back({static_cast<std::uint8_t>(family.pitchAndFamily & 0xF0), std::move(name)});
  }
  return fonts;
}

unsigned hostAnsiCodePage() {
  if (const auto setting = platform::environmentVariable(kCodePageVariable)) {
    unsigned cp = 0;
    const auto [end, ec] = std::from_chars(setting->data(), setting->data() + setting->size(), cp);
    // The setting counts only when all of it is a decimal number from 1 to 65535: "932x", "0" or
    // "70000" fall through to the system root.
    if (ec == std::errc() && end == setting->data() + setting->size() && cp > 0 && cp < 65536) return cp;
  }
  const auto root = platform::SystemRoot::fromEnvironment();
  return root ? root->locale().ansiCodePage : 1252;
}

std::filesystem::path driverDirectory() {
  const auto root = platform::SystemRoot::fromEnvironment();
  return root ? root->driverDirectory() : std::filesystem::path();
}

}  // namespace tessel::tmplconv

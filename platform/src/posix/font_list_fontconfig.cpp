#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>

#include "platform/font_list.h"

namespace tessel::platform {

std::vector<FontFamily> installedFontFamilies() {
  std::vector<FontFamily> out;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return out;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SPACING, nullptr);
  FcFontSet* set = (pattern && objects) ? FcFontList(config, pattern, objects) : nullptr;
  // A family counts as fixed pitch when every face of it is monospaced.
  std::map<std::string, bool> families;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
    int spacing = FC_PROPORTIONAL;
    const bool mono = FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing) == FcResultMatch &&
                      (spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL);
    auto [it, added] = families.try_emplace(reinterpret_cast<const char*>(family), mono);
    if (!added) it->second = it->second && mono;
  }
  if (set) FcFontSetDestroy(set);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  for (const auto& [name, mono] : families) out.push_back({name, mono, pitchAndFamilyOf(name, mono)});
  return out;
}

}  // namespace tessel::platform

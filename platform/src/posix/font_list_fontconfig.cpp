// Font families through fontconfig, which is loaded only when fonts are
// listed: a program that never asks for them (a database conversion) spares
// loading it and the libraries it pulls in.
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>

#include "platform/font_list.h"

namespace tessel::platform {
namespace {

// The fontconfig functions used here, found in the library loaded once.
struct Fontconfig {
  decltype(&FcInitLoadConfigAndFonts) initLoadConfigAndFonts = nullptr;
  decltype(&FcPatternCreate) patternCreate = nullptr;
  decltype(&FcObjectSetBuild) objectSetBuild = nullptr;
  decltype(&FcFontList) fontList = nullptr;
  decltype(&FcPatternGetString) patternGetString = nullptr;
  decltype(&FcPatternGetInteger) patternGetInteger = nullptr;
  decltype(&FcFontSetDestroy) fontSetDestroy = nullptr;
  decltype(&FcObjectSetDestroy) objectSetDestroy = nullptr;
  decltype(&FcPatternDestroy) patternDestroy = nullptr;
  decltype(&FcConfigDestroy) configDestroy = nullptr;

  bool complete() const {
    return initLoadConfigAndFonts && patternCreate && objectSetBuild && fontList && patternGetString &&
           patternGetInteger && fontSetDestroy && objectSetDestroy && patternDestroy && configDestroy;
  }
};

template <typename Fn>
void find(void* library, Fn& fn, const char* name) {
  fn = reinterpret_cast<Fn>(::dlsym(library, name));
}

// Nothing when the library or one of its functions is missing (then no font
// is installed, as far as the program can tell). Kept loaded for the process.
const Fontconfig* fontconfig() {
  static const Fontconfig loaded = [] {
    Fontconfig fc;
    void* library = ::dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) return fc;
    find(library, fc.initLoadConfigAndFonts, "FcInitLoadConfigAndFonts");
    find(library, fc.patternCreate, "FcPatternCreate");
    find(library, fc.objectSetBuild, "FcObjectSetBuild");
    find(library, fc.fontList, "FcFontList");
    find(library, fc.patternGetString, "FcPatternGetString");
    find(library, fc.patternGetInteger, "FcPatternGetInteger");
    find(library, fc.fontSetDestroy, "FcFontSetDestroy");
    find(library, fc.objectSetDestroy, "FcObjectSetDestroy");
    find(library, fc.patternDestroy, "FcPatternDestroy");
    find(library, fc.configDestroy, "FcConfigDestroy");
    return fc;
  }();
  return loaded.complete() ? &loaded : nullptr;
}

}  // namespace

std::vector<FontFamily> installedFontFamilies() {
  std::vector<FontFamily> out;
  const Fontconfig* fc = fontconfig();
  if (!fc) return out;
  FcConfig* config = fc->initLoadConfigAndFonts();
  if (!config) return out;
  FcPattern* pattern = fc->patternCreate();
  FcObjectSet* objects = fc->objectSetBuild(FC_FAMILY, FC_SPACING, nullptr);
  FcFontSet* set = (pattern && objects) ? fc->fontList(config, pattern, objects) : nullptr;
  // A family counts as fixed pitch when every face of it is monospaced.
  std::map<std::string, bool> families;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    if (fc->patternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
    int spacing = FC_PROPORTIONAL;
    const bool mono = fc->patternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing) == FcResultMatch &&
                      (spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL);
    auto [it, added] = families.try_emplace(reinterpret_cast<const char*>(family), mono);
    if (!added) it->second = it->second && mono;
  }
  if (set) fc->fontSetDestroy(set);
  if (objects) fc->objectSetDestroy(objects);
  if (pattern) fc->patternDestroy(pattern);
  fc->configDestroy(config);
  for (const auto& [name, mono] : families) out.push_back({name, mono, pitchAndFamilyOf(name, mono)});
  return out;
}

}  // namespace tessel::platform

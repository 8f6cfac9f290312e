// The library's entries: one catalogue per language, built from the
// two-language tables on first use and kept for the life of the process.
#include <cmath>
#include <vector>

#include "catalogue_tables.h"
#include "platform/export_guard.h"

namespace tessel::utility::resources {
namespace {

// Icon 128: a label roll with a gear-like ring, drawn in RGBA; the top-left
// pixel is transparent.
std::vector<std::uint8_t> drawIcon(int size) {
  // All bytes start at zero, so any pixel no branch below colours, such as the corners and the
  // top-left pixel, stays fully transparent.
  std::vector<std::uint8_t> px(static_cast<std::size_t>(size) * size * 4, 0);
  // For size 32 the centre is 15.5, between pixels, so the rings are symmetric about the middle of
  // the image.
  const double c = (size - 1) / 2.0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Distance as a fraction of half the size: for size 32, pixel (0,0) gives hypot(15.5, 15.5)
      // / 16 ≈ 1.37, which is outside every ring.
      const double r = std::hypot(x - c, y - c) / (size / 2.0);
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * size + x) * 4];
      // Three rings by radius: inside 0.35, inside 0.9, and a rim below 1.0; every coloured pixel
      // is opaque.
      if (r < 0.35) {
        p[0] = 240, p[1] = 240, p[2] = 240, p[3] = 255;
      } else if (r < 0.9) {
        p[0] = 30, p[1] = 110, p[2] = 190, p[3] = 255;
      } else if (r < 1.0) {
        p[0] = 20, p[1] = 50, p[2] = 90, p[3] = 255;
      }
    }
  return px;
}

// The catalogue holds raw pointers into this object's own vectors, so it is valid only where the
// Built it belongs to was constructed, as the static instances below are.
struct Built {
  std::vector<ResourceString> strings;
  std::vector<std::vector<ResourceControl>> controls;
  std::vector<ResourceDialog> dialogs;
  std::vector<std::uint8_t> icon32, icon16;
  std::vector<ResourceImage> icons;
  ResourceCatalogue catalogue{};

  explicit Built(bool english) {
    auto pick = [english](const TwoTexts& t) { return english ? t.en : t.chs; };
    for (std::uint32_t i = 0; i < kStringCount; ++i) strings.push_back({kStrings[i].id, pick(kStrings[i].text)});
    // One control list per dialog; each list is complete before its data() is stored in the
    // dialog, so later pushes never move a list already referenced.
    controls.resize(kDialogCount);
    for (std::uint32_t d = 0; d < kDialogCount; ++d) {
      const DialogEntry& e = kDialogs[d];
      for (std::uint32_t k = 0; k < e.controlCount; ++k) {
        const ControlEntry& c = e.controls[k];
        controls[d].push_back({c.id, c.kind, c.x, c.y, c.width, c.height, c.style, pick(c.text), c.image});
      }
      // Font chosen by language at size 9; the control count comes from the table, which matches
      // the list because one control is pushed per entry.
      dialogs.push_back({e.id, pick(e.caption), e.width, e.height, english ? "Sans Serif" : "宋体", 9,
                         e.controlCount, controls[d].data()});
    }
    // Both sizes are stored under image id 128, the image the About dialog's icon control names.
    icon32 = drawIcon(32);
    icon16 = drawIcon(16);
    icons = {{128, 32, 32, 4, icon32.data()}, {128, 16, 16, 4, icon16.data()}};
    // Counts are taken from the vectors' sizes, so each count always matches the array the next
    // pointer refers to.
    catalogue = {sizeof(ResourceCatalogue),
                 kResourceCatalogueVersion,
                 english ? kLanguageEnglish : kLanguageChinese,
                 static_cast<std::uint32_t>(strings.size()),
                 strings.data(),
                 static_cast<std::uint32_t>(dialogs.size()),
                 dialogs.data(),
                 0,
                 nullptr,
                 static_cast<std::uint32_t>(icons.size()),
                 icons.data()};
  }
};

}  // namespace
}  // namespace tessel::utility::resources

// The Chinese catalogue is built on the first call and kept for the life of the process; the
// result goes through guardExport with nullptr as its fallback value.
extern "C" __attribute__((visibility("default"))) const ResourceCatalogue* GetResourceCatalogue() {
  return tessel::platform::guardExport<const ResourceCatalogue*>(nullptr, [] {
    static const tessel::utility::resources::Built chinese(false);
    return &chinese.catalogue;
  });
}

// The English catalogue has its own static, built independently of the Chinese one on its own
// first call.
extern "C" __attribute__((visibility("default"))) const ResourceCatalogue* GetResourceCatalogue1033() {
  return tessel::platform::guardExport<const ResourceCatalogue*>(nullptr, [] {
    static const tessel::utility::resources::Built english(true);
    return &english.catalogue;
  });
}

/*
 * Builds a Resources object from a ResourceCatalogue, either one returned by an entry function of
 * a shared library or one already in memory. load opens the library, looks up the entry function
 * and hands the catalogue it returns to fromCatalogue. fromCatalogue checks the layout, then
 * copies every string, dialog, bitmap and icon into maps the object owns, so lookups only search
 * those maps. The library handle moves into the result only after a successful read. formatText
 * fills "%s" places in resource texts.
 */
#include "sizetool/resources.h"

#include <cstdlib>

#include "platform/code_page.h"
#include "platform/shared_library.h"

namespace tessel::sizetool {
namespace {

// Largest width or height accepted for a bitmap or icon, in pixels.
constexpr int kMaxImageSide = 4096;

bool fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

// Refuses null pixels, a side of 0 or above kMaxImageSide, or a channel count other than 3 or 4.
// Otherwise it copies width × height × channels bytes, e.g. 32 × 32 × 4 = 4096 bytes for an RGBA
// icon.
bool copyImage(const ResourceImage& in, Image& out, std::string* error) {
  if (!in.pixels || in.width == 0 || in.height == 0 || in.width > kMaxImageSide || in.height > kMaxImageSide ||
      (in.channels != 3 && in.channels != 4))
    return fail(error, "malformed image " + std::to_string(in.id) + " in the resource catalogue");
  out.id = static_cast<int>(in.id);
  out.width = in.width;
  out.height = in.height;
  out.channels = in.channels;
  // The byte count is computed in size_t, so the largest image, 4096 × 4096 × 4 bytes, is counted
  // without int overflow.
  out.pixels.assign(in.pixels, in.pixels + static_cast<std::size_t>(in.width) * in.height * in.channels);
  return true;
}

}  // namespace

// Linear search in template order; with duplicate ids the first control wins.
const DialogControl* DialogTemplate::control(int controlId) const {
  for (const auto& c : controls)
    if (c.id == controlId) return &c;
  return nullptr;
}

// Defined here, where SharedLibrary is a complete type, because the header holds it in a
// unique_ptr while only declaring it.
Resources::~Resources() = default;

std::unique_ptr<Resources> Resources::load(const std::filesystem::path& library, std::string* error) {
  return load(library, kResourceCatalogueEntry, error);
}

std::unique_ptr<Resources> Resources::load(const std::filesystem::path& library, const char* entryName,
                                           std::string* error) {
  // On a load failure nothing is returned, and error holds whatever SharedLibrary::load put in it.
  auto lib = platform::SharedLibrary::load(library, error);
  if (!lib) return nullptr;
  auto entry = lib->function<GetResourceCatalogueFn>(entryName);
  if (!entry) {
    fail(error, "no resource catalogue in " + library.string());
    return nullptr;
  }
  auto res = fromCatalogue(entry(), error);
  // The library handle is kept only when the catalogue was read; on failure lib releases it at the
  // end of this scope.
  if (res) res->library_ = std::move(lib);
  return res;
}

std::unique_ptr<Resources> Resources::fromCatalogue(const ResourceCatalogue* cat, std::string* error) {
  // size must be at least this struct's size, so a catalogue with a larger layout passes this
  // check while a smaller one does not; version must match exactly.
  if (!cat || cat->size < sizeof(ResourceCatalogue) || cat->version != kResourceCatalogueVersion) {
    fail(error, "the resource catalogue has an unknown layout");
    return nullptr;
  }
  // A nonzero count with a null array fails; a zero count with a null array is accepted.
  if ((cat->stringCount && !cat->strings) || (cat->dialogCount && !cat->dialogs) ||
      (cat->bitmapCount && !cat->bitmaps) || (cat->iconCount && !cat->icons)) {
    fail(error, "the resource catalogue is incomplete");
    return nullptr;
  }
  std::unique_ptr<Resources> res(new Resources);
  res->language_ = cat->language;
  for (std::uint32_t i = 0; i < cat->stringCount; ++i) {
    const auto& s = cat->strings[i];
    // A null text reads as empty; emplace keeps the first entry when two strings share an id, and
    // the same holds for dialogs and bitmaps.
    res->strings_.emplace(static_cast<int>(s.id), s.text ? s.text : "");
  }
  for (std::uint32_t i = 0; i < cat->dialogCount; ++i) {
    const auto& d = cat->dialogs[i];
    // Any failure returns null, and res then discards everything copied so far.
    if (d.controlCount && !d.controls) {
      fail(error, "dialog " + std::to_string(d.id) + " of the resource catalogue has no controls");
      return nullptr;
    }
    DialogTemplate t;
    t.id = static_cast<int>(d.id);
    t.caption = d.caption ? d.caption : "";
    t.width = d.width;
    t.height = d.height;
    t.font = d.font ? d.font : "";
    t.pointSize = d.pointSize;
    for (std::uint32_t k = 0; k < d.controlCount; ++k) {
      const auto& c = d.controls[k];
      t.controls.push_back({c.id, static_cast<ResourceControlKind>(c.kind), c.x, c.y, c.width, c.height, c.style,
                            c.text ? c.text : "", c.image});
    }
    res->dialogs_.emplace(t.id, std::move(t));
  }
  for (std::uint32_t i = 0; i < cat->bitmapCount; ++i) {
    Image img;
    if (!copyImage(cat->bitmaps[i], img, error)) return nullptr;
    res->bitmaps_.emplace(img.id, std::move(img));
  }
  for (std::uint32_t i = 0; i < cat->iconCount; ++i) {
    Image img;
    if (!copyImage(cat->icons[i], img, error)) return nullptr;
    // Icons use a multimap so one id can hold several sizes.
    res->icons_.emplace(img.id, std::move(img));
  }
  return res;
}

// A missing id and an empty entry both give ""; hasString tells the two apart.
std::string Resources::string(int id) const {
  auto it = strings_.find(id);
  return it == strings_.end() ? std::string() : it->second;
}

std::u16string Resources::string16(int id) const { return platform::utf8ToUtf16(string(id)); }

const DialogTemplate* Resources::dialog(int id) const {
  auto it = dialogs_.find(id);
  return it == dialogs_.end() ? nullptr : &it->second;
}

const Image* Resources::bitmap(int id) const {
  auto it = bitmaps_.find(id);
  return it == bitmaps_.end() ? nullptr : &it->second;
}

const Image* Resources::icon(int id, int size) const {
  const Image* best = nullptr;
  // Only width is compared; ties keep the earlier entry. For widths 16 and 32 and a size of 20,
  // |16−20| = 4 beats 12, so 16 is chosen. Null when no icon has that id.
  auto [lo, hi] = icons_.equal_range(id);
  for (auto it = lo; it != hi; ++it)
    if (!best || std::abs(it->second.width - size) < std::abs(best->width - size)) best = &it->second;
  return best;
}

// "%s" takes the next argument, or nothing once the arguments run out; "%%" gives "%"; any other
// "%", including a final one, is copied as it is. Arguments are appended without being scanned, so
// a "%s" inside one stays literal.
std::string formatText(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      if (pattern[i + 1] == 's') {
        if (next != args.end()) out += *next++;
        ++i;
        continue;
      }
      if (pattern[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

}  // namespace tessel::sizetool

// The binary interface between the paper size tool and its resource library
// (QMV73ct): plain data tables behind one exported function. The library
// holds nothing but these tables; the tool validates what it reads.
//
// Texts are UTF-8. Images are top-down rows of `channels` bytes per pixel
// (3: R G B, 4: R G B A) with no padding between rows.
#pragma once

#include <cstdint>

extern "C" {

enum ResourceControlKind : std::uint16_t {
  kResControlText = 1,
  kResControlButton = 2,
  kResControlDefaultButton = 3,
  kResControlEdit = 4,
  kResControlListBox = 5,
  kResControlDropDownList = 6,
  kResControlSpin = 7,
  kResControlGroupBox = 8,
  kResControlSeparator = 9,
  kResControlIcon = 10,
  kResControlBitmap = 11,  // a placeholder where the dialog draws a bitmap
  kResControlCheckBox = 12,
};

enum ResourceControlStyle : std::uint32_t {
  kResStyleHidden = 1u << 0,
  kResStyleDisabled = 1u << 1,
  kResStyleNotify = 1u << 2,
  kResStyleVScroll = 1u << 3,
  kResStyleHScroll = 1u << 4,
  kResStyleAlignRight = 1u << 5,
  kResStyleCentre = 1u << 6,
  kResStyleAutoScroll = 1u << 7,
  kResStyleSpinAlignRight = 1u << 8,  // a spin button that sits at its buddy's right edge
  kResStyleSpinArrowKeys = 1u << 9,
};

inline constexpr std::int32_t kResNoId = -1;

struct ResourceControl {
  std::int32_t id;      // kResNoId for static decoration
  std::uint16_t kind;   // ResourceControlKind
  std::uint16_t x, y, width, height;  // dialog units
  std::uint32_t style;  // ResourceControlStyle bits
  const char* text;     // never null
  std::int32_t image;   // icon id of an icon control, else 0
};

struct ResourceDialog {
  std::uint32_t id;
  const char* caption;
  std::uint16_t width, height;  // dialog units
  const char* font;
  std::uint16_t pointSize;
  std::uint32_t controlCount;
  const ResourceControl* controls;
};

struct ResourceString {
  std::uint32_t id;
  const char* text;
};

struct ResourceImage {
  std::uint32_t id;
  std::uint16_t width, height;
  std::uint16_t channels;
  const std::uint8_t* pixels;
};

struct ResourceCatalogue {
  std::uint32_t size;     // sizeof(ResourceCatalogue)
  std::uint32_t version;  // kResourceCatalogueVersion
  std::uint16_t language; // 2052: simplified Chinese
  std::uint32_t stringCount;
  const ResourceString* strings;
  std::uint32_t dialogCount;
  const ResourceDialog* dialogs;
  std::uint32_t bitmapCount;
  const ResourceImage* bitmaps;
  std::uint32_t iconCount;  // an icon id may appear once per size
  const ResourceImage* icons;
};

inline constexpr std::uint32_t kResourceCatalogueVersion = 1;
inline constexpr const char* kResourceCatalogueEntry = "GetResourceCatalogue";
// A library that holds a further language exports its catalogue under the
// entry name followed by the language number, for English this one.
inline constexpr const char* kResourceCatalogueEnglishEntry = "GetResourceCatalogue1033";
inline constexpr std::uint16_t kLanguageEnglish = 1033;
inline constexpr std::uint16_t kLanguageChinese = 2052;

using GetResourceCatalogueFn = const ResourceCatalogue* (*)();

}  // extern "C"

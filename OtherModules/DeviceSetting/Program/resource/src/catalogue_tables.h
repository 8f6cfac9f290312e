// The tables the utility's resource catalogues are built from. Each text is
// given in both languages; the catalogue of a language picks its own.
#pragma once

#include <cstdint>

#include "contracts/resource_catalogue.h"

namespace tessel::utility::resources {

struct TwoTexts {
  const char* chs;
  const char* en;
};

struct StringEntry {
  std::uint32_t id;
  TwoTexts text;
};

struct ControlEntry {
  std::int32_t id;
  std::uint16_t kind;
  std::uint16_t x, y, width, height;
  std::uint32_t style;
  TwoTexts text;
  std::int32_t image;
};

struct DialogEntry {
  std::uint32_t id;
  TwoTexts caption;
  std::uint16_t width, height;
  const ControlEntry* controls;
  std::uint32_t controlCount;
};

extern const StringEntry kStrings[];
extern const std::uint32_t kStringCount;
extern const DialogEntry kDialogs[];
extern const std::uint32_t kDialogCount;

}  // namespace tessel::utility::resources

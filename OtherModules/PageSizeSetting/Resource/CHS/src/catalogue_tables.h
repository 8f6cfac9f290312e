// The tables that make up the catalogue, each defined in its own file.
#pragma once

#include "contracts/resource_catalogue.h"

namespace tessel::sizetool::chs {

extern const ResourceString kStrings[];
extern const std::uint32_t kStringCount;
extern const ResourceDialog kDialogs[];
extern const std::uint32_t kDialogCount;
// Generated at build time by draw_pictures.
extern const ResourceImage kBitmaps[];
extern const std::uint32_t kBitmapCount;
extern const ResourceImage kIcons[];
extern const std::uint32_t kIconCount;

}  // namespace tessel::sizetool::chs

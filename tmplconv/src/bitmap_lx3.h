// Bitmap LX3 files (data kind 0x0800): a bitmap stored on its own, one pixel
// per dot, each picture row one compressed raster line.
#pragma once

#include <filesystem>

#include "template_lx3.h"

namespace tessel::tmplconv {

// The bytes of the LX3 file; an unreadable bitmap gives error 2 and an empty
// file.
ConversionResult convertBitmap(const std::filesystem::path& bitmap);

}  // namespace tessel::tmplconv

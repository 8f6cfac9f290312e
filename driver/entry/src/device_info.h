// The device information that DrvEnablePDEV hands the print system: device
// capabilities and device geometry with halftone data.
#pragma once

#include <optional>
#include <span>

#include "driver/settings/driver_devmode.h"
#include "driver/settings/page_geometry.h"
#include "contracts/print_system.h"

namespace tessel::driver {

inline constexpr std::size_t kHalftoneInfoSize = 132;  // printer data "CurDevHTInfo"

void fillDevInfo(const DriverDevMode& dm, PsHpalette palette, PsDevInfo& out);
// `halftoneInfo` is the printer data "CurDevHTInfo" when present.
void fillGdiInfo(const DriverDevMode& dm, const DeviceGeometry& geometry,
                 std::optional<std::span<const std::uint8_t>> halftoneInfo, PsGdiInfo& out);
int halftonePatternSize(int dpi);
// The palette of 256 greys: entry i is (i, i, i).
PsHpalette createGreyPalette();

}  // namespace tessel::driver

/*
 * Builds the two capability records the print system asks for at device enable, plus a grey
 * palette. fillGdiInfo derives resolutions, aspect values and halftone settings from the device
 * mode and the page geometry. It takes colour data and the device dpi from the stored halftone
 * record when that record has exactly the expected size, and uses built-in values otherwise.
 * fillDevInfo sets capability bits and the dither format and stores the palette it is given, which
 * createGreyPalette can supply.
 */
#include "device_info.h"

#include <array>
#include <cmath>
#include <cstring>

#include "common/byte_writer.h"

namespace tessel::driver {
namespace {

constexpr std::uint32_t kGraphicsCaps = 0x11F;
constexpr std::uint32_t kGraphicsCapsExtra = 0x2000;  // when the private capability bit 0x2000 is clear

// The engine's standard colour information (chromaticity of red, green, blue
// and white, dye densities, in 1/10000): sRGB primaries and D65 white.
PsColorInfo standardColorInfo() {
  static constexpr std::int32_t kValues[] = {
      6400, 3300, 0,    3000, 6000, 0,    1500, 600,  0,    // red, green, blue x y Y
      2250, 1300, 0,    2800, 2050, 0,    3127, 3290, 10000,  // cyan, magenta, yellow x y Y; white
      20000, 20000, 20000,                                // gamma R G B
      0, 0, 0, 0, 0, 0,                                   // dyes
  };
  PsColorInfo info{};
  // Stops at the end of the table or when the next 4-byte slot would not fit in info.bytes, so a
  // smaller record takes only the leading values.
  for (std::size_t i = 0; i < std::size(kValues) && (i + 1) * 4 <= sizeof info.bytes; ++i)
    storeU32(info.bytes, i * 4, static_cast<std::uint32_t>(kValues[i]));
  return info;
}

}  // namespace

// Steps up with resolution: 600 dpi gives 7, 300 gives 5, and anything under 180, including zero
// or negative values, gives 3.
int halftonePatternSize(int dpi) {
  if (dpi >= 2400) return 15;
  if (dpi >= 1800) return 13;
  if (dpi >= 1200) return 11;
  if (dpi >= 900) return 9;
  if (dpi >= 400) return 7;
  if (dpi >= 180) return 5;
  return 3;
}

void fillDevInfo(const DriverDevMode& dm, PsHpalette palette, PsDevInfo& out) {
  out = PsDevInfo{};
  // The extra bit is added only when the device mode's graphics capability flag is clear.
  out.graphicsCaps = kGraphicsCaps | ((dm.capabilityFlags() & kCapabilityGraphics) ? 0 : kGraphicsCapsExtra);
  out.fontCount = 0;
  out.ditherFormat = PS_BMF_8BPP;
  out.ditherCx = out.ditherCy = 0;
  out.defaultPalette = palette;
}

void fillGdiInfo(const DriverDevMode& dm, const DeviceGeometry& g,
                 std::optional<std::span<const std::uint8_t>> halftoneInfo, PsGdiInfo& out) {
  out = PsGdiInfo{};
  // A non-positive print quality falls back to 203, and a non-positive y resolution falls back to
  // the quality.
  const int quality = dm.dmPrintQuality() > 0 ? dm.dmPrintQuality() : 203;
  const int yres = dm.dmYResolution() > 0 ? dm.dmYResolution() : quality;
  out.version = 0x400;
  out.technology = PS_DT_RASPRINTER;
  out.horzSize = g.horizontalSize;
  out.vertSize = g.verticalSize;
  out.horzRes = static_cast<uint32_t>(g.horizontalResolution);
  out.vertRes = static_cast<uint32_t>(g.verticalResolution);
  out.bitsPixel = dm.dmColor() == 2 ? 24 : 8;
  out.planes = 1;
  out.logPixelsX = out.logPixelsY = static_cast<uint32_t>(logicalResolution(dm));
  out.aspectX = out.aspectY = static_cast<uint32_t>(quality);
  // The y axis is scaled when its resolution differs.
  const double ay = yres == quality ? quality : static_cast<double>(quality) * quality / yres;
  // With quality 300 and y resolution 300, ay is 300 and aspectXY is floor(sqrt(180000)) = 424;
  // with y resolution 600, ay is 150 and the result is floor(sqrt(112500)) = 335.
  out.aspectXY = static_cast<uint32_t>(std::floor(std::sqrt(double(quality) * quality + ay * ay)));
  out.styleStep = 1;
  // Integer division: quality 300 gives 12, and the fallback 203 gives 8.
  out.denStyleStep = static_cast<uint32_t>(quality / 25);
  out.paletteRegisters = 256;
  out.physicalOffset = {g.offsetX, g.offsetY};
  out.physicalSize = {g.physicalWidth, g.physicalHeight};
  // A record of any other size, or none at all, falls back to the standard colour information; the
  // dpi word is read from the bytes directly after the copied colour bytes.
  if (halftoneInfo && halftoneInfo->size() == kHalftoneInfoSize) {
    std::memcpy(out.colorInfo.bytes, halftoneInfo->data(), sizeof out.colorInfo.bytes);
    out.deviceDpi = loadU32(*halftoneInfo, sizeof out.colorInfo.bytes);
  } else {
    out.colorInfo = standardColorInfo();
    // Scaled by the device mode's percentage in integer arithmetic, so quality 300 at scale 50
    // gives 150.
    out.deviceDpi = static_cast<uint32_t>(quality * dm.dmScale() / 100);
  }
  out.halftonePatternSize = static_cast<uint32_t>(halftonePatternSize(quality));
  out.halftoneOutputFormat = 2;
  out.halftoneFlags = 2;
  out.primaryOrder = 0;
}

PsHpalette createGreyPalette() {
  std::array<std::uint32_t, 256> colors{};
  // Puts i into each of the three low bytes, so entry 0x80 becomes 0x808080.
  for (std::uint32_t i = 0; i < 256; ++i) colors[i] = i | (i << 8) | (i << 16);
  return EngCreatePalette(PS_PAL_INDEXED, 256, colors.data());
}

}  // namespace tessel::driver

// Drawing surfaces and banding: DrvEnableSurface, DrvDisableSurface,
// DrvStartBanding, DrvNextBand. While banding, the engine draws one band at a
// time into a small surface and the driver assembles the whole page, since
// the command stream needs the complete page.
#include <cstring>
#include <new>

#include "hooks.h"
#include "page_render.h"
#include "platform/last_error.h"
#include "printer_device.h"

namespace tessel::driver {
namespace {

// At most this many band splits are tried before the surface is given up as out of memory.
constexpr int kMaxBands = 16;

// 0xFF is white in the 8-bit grey surface; only `width` bytes of each row are cleared, so row
// padding is left alone.
void fillWhite(PsSurfaceView* view) {
  for (int y = 0; y < view->height; ++y)
    std::memset(view->scan0 + static_cast<std::ptrdiff_t>(y) * view->rowStep, 0xFF, static_cast<std::size_t>(view->width));
}

// Rounds up to an even count, for example 101 to 102, while 100 stays 100; surface rows and page
// buffer rows use this padded width.
int evenUp(int n) { return (n + 1) & ~1; }

}  // namespace

PsHsurf DrvEnableSurface(PsDhpdev dhpdev) {
  PrinterDevice* device = deviceOf(dhpdev);
  if (!device) return nullptr;
  // Enabling again first releases the previous surface and page buffer.
  if (device->surface) DrvDisableSurface(dhpdev);
  const SurfaceSize size = device->job->surfaceSize();
  if (size.width <= 0 || size.height <= 0) {
    EngSetLastError(platform::kErrorInvalidParameter);
    return nullptr;
  }
  // Landscape pages are split into column bands across x; other orientations into row bands.
  const bool alongX = device->job->devMode().dmOrientation() == kOrientationLandscape;
  const int extent = alongX ? size.width : size.height;
  PsHsurf surface = nullptr;
  int bands = 0, bandSize = 0, lastBand = 0;
  // A single full-page bitmap is tried first, and more, smaller bands only when the bitmap cannot
  // be created; for an extent of 1000 and n=3, bandSize is 334 and the last band 1000-668=332.
  for (int n = 1; n <= kMaxBands && !surface; ++n) {
    bandSize = (extent + n - 1) / n;
    lastBand = extent - (n - 1) * bandSize;
    // For an extent of 5 and n=4, bandSize is 2 and the last band 5-6=-1, so that split is
    // skipped.
    if (lastBand <= 0) continue;  // more bands than the page has lines
    const int w = alongX ? bandSize : size.width, h = alongX ? size.height : bandSize;
    surface = EngCreateBitmap(w, h, evenUp(w), PS_BMF_8BPP, PS_BMF_TOPDOWN, nullptr);
    bands = n;
  }
  if (!surface) {
    EngSetLastError(platform::kErrorNotEnoughMemory);
    return nullptr;
  }
  if (!EngAssociateSurface(surface, device->engineDevice, 0)) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  device->rowBytes = evenUp(size.width);
  device->pageWidth = size.width;
  device->pageHeight = size.height;
  device->bandsAlongX = alongX;
  device->bandCount = bands;
  device->bandSize = bandSize;
  device->lastBandSize = lastBand;
  device->bandIndex = 0;
  // The banding flag is cleared first, so a single-band surface does not keep it from an earlier
  // enable.
  device->surfaceFlags &= ~kSurfaceBanding;
  try {
    if (bands > 1) {
      device->surfaceFlags |= kSurfaceBanding;
      device->pageBuffer.assign(static_cast<std::size_t>(device->rowBytes) * static_cast<std::size_t>(size.height), 0xFF);
      EngMarkBandingSurface(surface);
    }
    // A failed job preparation takes the same cleanup path as a failed allocation.
    if (!device->job->prepareSurface(size.width, size.height)) throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
    // Replacing the buffer with an empty vector on the same arena releases its memory instead of
    // only clearing it.
    device->pageBuffer = std::pmr::vector<std::uint8_t>(device->arena);
    EngDeleteSurface(surface);
    EngSetLastError(platform::kErrorNotEnoughMemory);
    return nullptr;
  }
  // The surface is recorded only after every step succeeded, so a failure leaves the device
  // without one.
  device->surface = surface;
  return surface;
}

void DrvDisableSurface(PsDhpdev dhpdev) {
  PrinterDevice* device = deviceOf(dhpdev);
  if (!device) return;
  if (device->surface) EngDeleteSurface(device->surface);
  device->surface = nullptr;
  device->pageBuffer = std::pmr::vector<std::uint8_t>(device->arena);
  device->job->releaseSurface();
}

PsBool DrvStartBanding(PsSurfaceView* view, PsPoint* origin) {
  PrinterDevice* device = deviceOf(view);
  if (!device || !origin) return 0;
  // An aborted job stops banding before the origin or the band index change.
  if (EngCheckAbort(view)) return 0;
  *origin = {0, 0};
  device->bandIndex = 0;
  fillWhite(view);
  return 1;
}

PsBool DrvNextBand(PsSurfaceView* view, PsPoint* origin) {
  PrinterDevice* device = deviceOf(view);
  if (!device || !origin) return 0;
  if (EngCheckAbort(view)) return 0;
  const bool last = device->bandIndex >= device->bandCount - 1;
  const int lines = last ? device->lastBandSize : device->bandSize;
  // The offset of the current band, in columns when banding across x and in rows otherwise; with
  // bandSize 334, band 2 starts at 668.
  const std::size_t start = static_cast<std::size_t>(device->bandIndex) * static_cast<std::size_t>(device->bandSize);
  std::uint8_t* page = device->pageBuffer.data();
  if (device->bandCount > 1 && page) {
    // Each page row receives `lines` bytes of the band at column `start`.
    if (device->bandsAlongX) {
      for (int y = 0; y < device->pageHeight && y < view->height; ++y)
        std::memcpy(page + static_cast<std::size_t>(y) * device->rowBytes + start,
                    view->scan0 + static_cast<std::ptrdiff_t>(y) * view->rowStep, static_cast<std::size_t>(lines));
    } else {
      // Whole band rows are copied, pageWidth bytes each, into page rows from `start` down.
      for (int y = 0; y < lines && y < view->height; ++y)
        std::memcpy(page + (start + static_cast<std::size_t>(y)) * device->rowBytes,
                    view->scan0 + static_cast<std::ptrdiff_t>(y) * view->rowStep,
                    static_cast<std::size_t>(device->pageWidth));
    }
  }
  if (last) {
    bool ok;
    if (device->bandCount > 1 && page) {
      // The page is rendered through the surface's own view, its bits
      // replaced by the assembled page for the time of the rendering.
      PsSurfaceView* whole = EngLockSurface(device->surface);
      if (!whole) return 0;
      // The surface's view fields are saved and restored after rendering, before the unlock, so
      // the engine's surface again points at its own band bits.
      const PsSurfaceView saved = *whole;
      whole->bits = whole->scan0 = page;
      whole->width = device->pageWidth;
      whole->height = device->pageHeight;
      whole->rowStep = device->rowBytes;
      whole->byteCount = static_cast<uint32_t>(device->pageBuffer.size());
      ok = renderSurfacePage(*device, whole);
      whole->bits = saved.bits;
      whole->scan0 = saved.scan0;
      whole->width = saved.width;
      whole->height = saved.height;
      whole->rowStep = saved.rowStep;
      whole->byteCount = saved.byteCount;
      EngUnlockSurface(whole);
    } else {
      // With one band the view already holds the whole page and is rendered directly.
      ok = renderSurfacePage(*device, view);
    }
    // A failed render returns without advancing the band index.
    if (!ok) return 0;
  }
  ++device->bandIndex;
  fillWhite(view);
  // Once every band has been handed out the origin becomes (-1,-1); otherwise it is the next
  // band's offset, for example (0,334) for band 1 with bandSize 334.
  if (device->bandIndex >= device->bandCount) {
    *origin = {-1, -1};
  } else {
    const int at = device->bandIndex * device->bandSize;
    *origin = device->bandsAlongX ? PsPoint{at, 0} : PsPoint{0, at};
  }
  return 1;
}

}  // namespace tessel::driver

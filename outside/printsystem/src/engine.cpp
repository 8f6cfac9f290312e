// Engine services: 8-bit bitmaps, surface views, palettes, the abort check,
// code page conversion and the thread's last error.
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/last_error.h"
#include "print_system_state.h"
#include "printsystem/print_system.h"

using namespace tessel::printsystem;

// Backing store of one bitmap; view.bits and view.scan0 point into pixels, and view.hsurf points
// back here so EngUnlockSurface can find the surface from the view alone.
struct PsSurface {
  PsSurfaceView view{};
  std::vector<std::uint8_t> pixels;
  bool locked = false;
};

struct PsPalette {
  std::vector<std::uint32_t> colors;
};

namespace {
// Number of coming EngCreateBitmap calls that fail as out of memory; PsFailNextBitmaps sets it and
// each call uses up one unit.
std::atomic<std::uint32_t> g_failBitmaps{0};
thread_local std::uint32_t t_lastError = 0;
}  // namespace

extern "C" {

PsHsurf EngCreateBitmap(int32_t width, int32_t height, int32_t rowStep, uint32_t format, uint32_t, void* bits) {
  std::uint32_t pending = g_failBitmaps.load();
  // Takes one unit without losing concurrent decrements: a lost race makes compare_exchange_weak
  // reload pending and retry. pending keeps the value seen before this call's decrement, so after
  // PsFailNextBitmaps(2) the next two calls fail and the third goes on.
  while (pending > 0 && !g_failBitmaps.compare_exchange_weak(pending, pending - 1)) {
  }
  // Only engine-owned 8-bit bitmaps are made: one byte per pixel, so rowStep must hold at least
  // width bytes, and bits supplied by the caller are refused.
  if (pending > 0 || width <= 0 || height <= 0 || rowStep < width || format != PS_BMF_8BPP || bits != nullptr) {
    EngSetLastError(pending > 0 ? tessel::platform::kErrorNotEnoughMemory : tessel::platform::kErrorInvalidParameter);
    return nullptr;
  }
  // Computed in 64 bits so the product cannot wrap before the cap; rowStep 104 by height 50 gives
  // 5200 bytes. The 2^31 cap keeps byteCount within uint32.
  const std::uint64_t bytes = static_cast<std::uint64_t>(rowStep) * static_cast<std::uint64_t>(height);
  if (bytes > (1ull << 31)) {
    EngSetLastError(tessel::platform::kErrorNotEnoughMemory);
    return nullptr;
  }
  auto* s = new (std::nothrow) PsSurface;
  if (!s) return nullptr;
  try {
    s->pixels.assign(static_cast<std::size_t>(bytes), 0xFF);
  } catch (const std::bad_alloc&) {
    delete s;
    EngSetLastError(tessel::platform::kErrorNotEnoughMemory);
    return nullptr;
  }
  s->view.hsurf = s;
  s->view.width = width;
  s->view.height = height;
  s->view.byteCount = static_cast<std::uint32_t>(bytes);
  s->view.bits = s->pixels.data();
  s->view.scan0 = s->pixels.data();
  s->view.rowStep = rowStep;
  s->view.format = PS_BMF_8BPP;
  return s;
}

PsBool EngAssociateSurface(PsHsurf hsurf, PsHdev hdev, uint32_t) {
  if (!hsurf || !hdev) {
    EngSetLastError(tessel::platform::kErrorInvalidParameter);
    return 0;
  }
  hsurf->view.hdev = hdev;
  // Copies the driver side that PsBindDriverDevice bound at this moment; a later binding is not
  // seen by this surface.
  hsurf->view.dhpdev = engineDeviceDriverSide(hdev);
  return 1;
}

PsBool EngMarkBandingSurface(PsHsurf hsurf) {
  if (!hsurf) return 0;
  hsurf->view.flags |= PS_SURFACE_BANDING;
  return 1;
}

PsBool EngDeleteSurface(PsHsurf hsurf) {
  delete hsurf;
  return 1;
}

PsSurfaceView* EngLockSurface(PsHsurf hsurf) {
  if (!hsurf) {
    EngSetLastError(tessel::platform::kErrorInvalidParameter);
    return nullptr;
  }
  hsurf->locked = true;
  return &hsurf->view;
}

void EngUnlockSurface(PsSurfaceView* view) {
  if (view && view->hsurf) view->hsurf->locked = false;
}

PsHpalette EngCreatePalette(uint32_t mode, uint32_t count, const uint32_t* colors) {
  if (mode != PS_PAL_INDEXED || count == 0 || count > 256 || !colors) {
    EngSetLastError(tessel::platform::kErrorInvalidParameter);
    return nullptr;
  }
  auto* p = new (std::nothrow) PsPalette;
  if (!p) return nullptr;
  p->colors.assign(colors, colors + count);
  return p;
}

PsBool EngDeletePalette(PsHpalette palette) {
  delete palette;
  return 1;
}

PsBool EngCheckAbort(const PsSurfaceView* view) {
  if (!view || !view->hdev) return 0;
  // Gives 1 only after PsCancelJob marked the job that the device's printer handle started. The
  // surface must be associated first so view->hdev is set, and the spooler lock is taken here.
  return engineDeviceCancelled(view->hdev) ? 1 : 0;
}

uint32_t EngGetCurrentCodePage(void) { return currentRoot() ? currentRoot()->locale().ansiCodePage : 1252; }

int32_t EngWideCharToMultiByte(uint32_t codePage, const char16_t* text, int32_t inBytes, char* out,
                               int32_t outBytes) {
  if (!text || inBytes < 0 || outBytes < 0 || (outBytes > 0 && !out)) return -1;
  // inBytes counts bytes, so it is halved to UTF-16 units and an odd last byte is dropped: 7 bytes
  // give 3 units.
  auto converted = tessel::platform::toAnsi(std::u16string_view(text, static_cast<std::size_t>(inBytes) / 2),
                                            codePage);
  // All or nothing: -1 when conversion fails or the result is longer than outBytes, and no
  // terminator is written.
  if (!converted || converted->size() > static_cast<std::size_t>(outBytes)) return -1;
  std::memcpy(out, converted->data(), converted->size());
  return static_cast<int32_t>(converted->size());
}

void EngSetLastError(uint32_t error) {
  t_lastError = error;
  tessel::platform::setLastError(error);
}
// Reads only the thread-local copy, so platform::setLastError calls made elsewhere leave this
// value alone.
uint32_t EngGetLastError(void) { return t_lastError; }

void PsFailNextBitmaps(uint32_t count) { g_failBitmaps = count; }

}  // extern "C"

// The driver's hooks, handed to the print system by index in DrvEnableDriver.
#pragma once

#include "contracts/print_system.h"

extern "C" {
// The three C exports, defined in driver_entry.cpp; DrvEnableDriver hands out the hook table that
// reaches every declaration below.
PS_API PsBool DrvQueryDriverInfo(uint32_t query, void* buffer, uint32_t size, uint32_t* needed);
PS_API PsBool DrvEnableDriver(uint32_t engineVersion, uint32_t size, PsDrvEnableData* out);
PS_API void DrvDisableDriver(void);
}

namespace tessel::driver {

// Reached only through g_hooks, each wrapped by the export guard, so a failure returns its zero
// value with the engine's last error set.
PsDhpdev DrvEnablePDEV(const void* devMode, const char16_t* logAddress, uint32_t patternCount, PsHsurf* patterns,
                       uint32_t capsSize, PsGdiInfo* caps, uint32_t devInfoSize, PsDevInfo* devInfo, PsHdev hdev,
                       const char16_t* deviceName, PsHandle printer);
void DrvCompletePDEV(PsDhpdev dhpdev, PsHdev hdev);
void DrvDisablePDEV(PsDhpdev dhpdev);
PsBool DrvResetPDEV(PsDhpdev oldDevice, PsDhpdev newDevice);

PsHsurf DrvEnableSurface(PsDhpdev dhpdev);
void DrvDisableSurface(PsDhpdev dhpdev);
PsBool DrvStartBanding(PsSurfaceView* view, PsPoint* origin);
PsBool DrvNextBand(PsSurfaceView* view, PsPoint* origin);

// Defined in page_hooks.cpp; each returns 0 when the view has no device, and DrvStartDoc resets
// the page count unless the device continues after a reset.
PsBool DrvStartDoc(PsSurfaceView* view, const char16_t* docName, uint32_t jobId);
PsBool DrvStartPage(PsSurfaceView* view);
PsBool DrvSendPage(PsSurfaceView* view);
PsBool DrvEndDoc(PsSurfaceView* view, uint32_t flags);

uint32_t DrvEscape(PsSurfaceView* view, uint32_t escape, uint32_t inSize, const void* in, uint32_t outSize, void* out);
uint32_t DrvDrawEscape(PsSurfaceView* view, uint32_t escape, const void* clip, const PsRect* bounds, uint32_t inSize,
                       const void* in);
intptr_t DrvQueryFont(PsDhpdev dhpdev, uintptr_t file, uint32_t face, uintptr_t* id);

}  // namespace tessel::driver

// The export of the capabilities library QMV74F ("QMV74F.dll", the shared
// object QMV74F.so), shaped like a printer driver's device-capabilities entry
// with a narrow-character device mode.
//
// The library reads the model's preset paper table once, while it is being
// loaded. When that fails the library stays loaded but unusable: every call
// returns 0xFFFFFFFF, capability 278 included (which otherwise never does).
#pragma once

#include <cstdint>

namespace tessel::devcaps {

inline constexpr const char* kLibraryName = "QMV74F.dll";
inline constexpr const char* kExportName = "MyDeviceCapabilities";

// printer and deviceName are accepted and not used; output belongs to the
// caller (null: the count only); devMode may be null.
using MyDeviceCapabilitiesFn = std::uint32_t (*)(void* printer, const char* deviceName, std::uint16_t capability,
                                                 void* output, const void* devMode);

}  // namespace tessel::devcaps

// The page an application draws on for a selected paper entry and a device
// mode: the device geometry reported to the print system and the size of the
// drawing surface.
#pragma once

#include "driver/settings/driver_devmode.h"
#include "driver/settings/paper_entry.h"
#include "driver/settings/user_papers.h"

namespace tessel::driver {

// The top and bottom feed margin.
struct FeedMargin {
  int mm = 0;
  int dots = 0;
};

struct PageLength {
  FeedMargin margin;
  int lengthTenths = 0;           // paper length L
  int printableLengthTenths = 0;
  int printableLengthDots = 0;
};

struct DeviceGeometry {
  int horizontalSize = 0;  // negative: micrometres
  int verticalSize = 0;
  int horizontalResolution = 0;  // printable pixels
  int verticalResolution = 0;
  int offsetX = 0;  // physical offset, dots
  int offsetY = 0;
  int physicalWidth = 0;  // dots
  int physicalHeight = 0;
};

struct SurfaceSize {
  int width = 0;  // pixels
  int height = 0;
};

// The logical resolution: dmScale x dmPrintQuality / 100.
int logicalResolution(const DriverDevMode& dm);

FeedMargin feedMargin(const DriverDevMode& dm, const PaperEntry& entry, const UserPaperRecord* userPaper);
PageLength pageLength(const DriverDevMode& dm, const PaperEntry& entry, const UserPaperRecord* userPaper);
DeviceGeometry deviceGeometry(const DriverDevMode& dm, const PaperEntry& entry, const UserPaperRecord* userPaper);
SurfaceSize surfaceSize(const DriverDevMode& dm, const PaperEntry& entry, const UserPaperRecord* userPaper);

}  // namespace tessel::driver

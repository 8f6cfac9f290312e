// Rendering the finished page of a surface view and sending it.
#pragma once

#include "printer_device.h"

namespace tessel::driver {

// Counts a page that was not started, renders the view's bits and sends the
// bytes; false when the page was cancelled, memory ran short or the output
// failed.
bool renderSurfacePage(PrinterDevice& device, PsSurfaceView* view);
// The bidirectional flag or the direct path: the language monitor makes the
// copies.
bool monitorPath(const PrinterDevice& device);

}  // namespace tessel::driver

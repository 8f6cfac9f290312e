#include "utility/printer_line.h"

namespace tessel::utility {

// Runs `work` with the line ready: directly over USB. For serial, it redirects, opens, then closes
// and restores, and fails if the restore fails. Any other kind fails without running `work`.
bool withOpenLine(PrinterLine& line, const std::function<bool()>& work) {
  switch (line.kind()) {
    case PortKind::Usb:
      return work();
    case PortKind::Serial: {
      if (!line.redirect() || !line.openSerial()) {
        line.restore();
        return false;
      }
      const bool ok = work();
      line.closeSerial();
      return line.restore() && ok;
    }
    default:
      return false;
  }
}

}  // namespace tessel::utility

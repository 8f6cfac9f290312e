// The settings utility's channels to the printer (the sessions' printer
// line and the adjustment items' port) over the device of a print queue:
// a printer port that is already open and holds the device lock for the
// whole settings operation, so no job comes between a command's steps.
//
// The line stays open from the first command to the last, as a USB channel
// does, so the sessions treat it as one: no spooler port switch, no serial
// open around each exchange, and a reset is read back.
#pragma once

#include <memory>

#include "utility/adjustment_session.h"
#include "utility/printer_line.h"

namespace tessel::printerapp {

class PrinterPort;

// Every line the factory makes works over `port`, which must outlive them.
utility::LineFactory deviceLines(PrinterPort& port);
utility::CPortFactory deviceCPorts(PrinterPort& port);

}  // namespace tessel::printerapp

// The printer application on PAPPL: its main loop with PAPPL's sub-commands
// (server, add, devices, submit, status, ...).
#pragma once

namespace tessel::printerapp {

int runPrinterApplication(int argc, char** argv);

}  // namespace tessel::printerapp

// tessel-printer-app: the IPP Everywhere printer application for the
// Tessel-730 and Tessel-740.
#include "pappl_adapter.h"

int main(int argc, char** argv) { return tessel::printerapp::runPrinterApplication(argc, argv); }

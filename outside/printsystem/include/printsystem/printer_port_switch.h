/* The spooler's printer write at level 2, as the tools use it to move a
 * printer to another port ("FILE:" while they hold its serial port, and back
 * afterwards). Of the level-2 structure only the port name is taken; the
 * other members describe the printer as the spooler keeps it and stay as
 * they are. The change reaches every later reader of the printer (its
 * printer.ini in the system root). */
#ifndef TESSEL_PRINTSYSTEM_PRINTER_PORT_SWITCH_H
#define TESSEL_PRINTSYSTEM_PRINTER_PORT_SWITCH_H

#include "printsystem/print_system.h"

#ifdef __cplusplus
extern "C" {
#endif

/* level must be 2 and command 0; info points to a PsPrinterInfo2 whose
 * portName is a non-empty port name without line breaks. FALSE with the
 * invalid-parameter, invalid-handle or invalid-printer-name error. */
PS_API PsBool SetPrinterW(PsHandle printer, uint32_t level, const void* info, uint32_t command);

#ifdef __cplusplus
}
#endif

#endif

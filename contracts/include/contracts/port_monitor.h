/* The language monitor's interface: its entry, the port function table and
 * the port and job records that the graphics driver touches on the direct
 * path. In-memory only; offsets are fixed for 64-bit builds. */
#ifndef TESSEL_CONTRACTS_PORT_MONITOR_H
#define TESSEL_CONTRACTS_PORT_MONITOR_H

#include <stddef.h>
#include <stdint.h>

#include "contracts/print_system.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The text the graphics driver passes to InitializePrintMonitor when it loads
 * the monitor itself; any other non-null text is the spooler loading it. */
#define PS_MONITOR_DIRECT_MARKER u"Tessel driver direct load 1"
/* The port string of the direct path: printer name, device name. */
#define PS_MONITOR_PORT_FORMAT "HVSPL,%s,%s"
#define PS_MONITOR_PORT_PREFIX u"HVSPL,"

/* The port functions in the standard order; the table begins with its size. */
typedef struct PsMonitor {
  uint32_t size;
  uint32_t reserved;
  PsBool (*enumPorts)(const PS_CHAR16* server, uint32_t level, void* ports, uint32_t size, uint32_t* needed,
                      uint32_t* returned);
  PsBool (*openPort)(const PS_CHAR16* portName, void** handle);
  PsBool (*openPortEx)(const PS_CHAR16* portName, const PS_CHAR16* printerName, void** handle, void* monitor);
  PsBool (*startDocPort)(void* handle, const PS_CHAR16* printerName, uint32_t jobId, uint32_t level,
                         const void* docInfo);
  PsBool (*writePort)(void* handle, const void* data, uint32_t count, uint32_t* written);
  PsBool (*readPort)(void* handle, void* data, uint32_t count, uint32_t* read);
  PsBool (*endDocPort)(void* handle);
  PsBool (*closePort)(void* handle);
  void* addPort;
  void* addPortEx;
  void* configurePort;
  void* deletePort;
  void* getPrinterDataFromPort;
  void* setPortTimeOuts;
} PsMonitor;

/* The record of a started document; the driver stores its printer handle at
 * byte 24 right before it ends the document. */
typedef struct PsMonitorJobRecord {
  uint32_t jobId;
  uint32_t flags;
  void* reserved[2];
  PsHandle printer;
} PsMonitorJobRecord;

/* What an open-port handle points to; `job` (byte 32) is set while a
 * document is started. */
typedef struct PsMonitorPortRecord {
  uint32_t signature;
  uint32_t flags;
  void* owner;            /* the monitor's own state */
  void* reserved[2];
  PsMonitorJobRecord* job;
} PsMonitorPortRecord;

typedef PsMonitor* (*PsFnInitializePrintMonitor)(const PS_CHAR16* registryRoot);

#ifdef __cplusplus
}
static_assert(sizeof(void*) != 8 || offsetof(PsMonitor, openPortEx) == 24);
static_assert(sizeof(void*) != 8 || offsetof(PsMonitor, startDocPort) == 32);
static_assert(sizeof(void*) != 8 || offsetof(PsMonitor, writePort) == 40);
static_assert(sizeof(void*) != 8 || offsetof(PsMonitor, endDocPort) == 56);
static_assert(sizeof(void*) != 8 || offsetof(PsMonitor, closePort) == 64);
static_assert(sizeof(void*) != 8 || offsetof(PsMonitorPortRecord, job) == 32);
static_assert(sizeof(void*) != 8 || offsetof(PsMonitorJobRecord, printer) == 24);
#endif

#endif

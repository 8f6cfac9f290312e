/* The stand-in print system: the C interface of contracts/print_system.h and
 * the stand-in's own services for hosts, tests and the language monitor
 * (the system root it works over, engine devices, cancelling jobs, failure
 * injection). A graphics driver never calls these. */
#ifndef TESSEL_PRINTSYSTEM_PRINT_SYSTEM_H
#define TESSEL_PRINTSYSTEM_PRINT_SYSTEM_H

#include "contracts/print_system.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- the print system's own services for hosts and monitors -------------- */

/* The system root; by default the folder named by TESSEL_ROOT. */
PS_API void PsSetSystemRootUtf8(const char* dir);
/* The system root folder in use (drivers read their files below it). */
PS_API PsBool PsGetSystemRootUtf8(char* buffer, uint32_t size, uint32_t* needed);
/* The device path of a spooler port from the port map. */
PS_API PsBool PsGetPortDeviceUtf8(const char* port, char* buffer, uint32_t size, uint32_t* needed);
/* An engine device for one printer handle, the binding to the driver's
 * device, and job cancellation (what EngCheckAbort reports). */
PS_API PsHdev PsCreateEngineDevice(PsHandle printer);
PS_API void PsBindDriverDevice(PsHdev hdev, PsDhpdev dhpdev);
PS_API void PsDeleteEngineDevice(PsHdev hdev);
PS_API PsBool PsCancelJob(PsHandle printer, uint32_t jobId);
/* Makes the next `count` EngCreateBitmap calls fail (memory short). */
PS_API void PsFailNextBitmaps(uint32_t count);
/* Why the last delivery of this printer handle failed; empty when it did not. */
PS_API PsBool PsLastDeliveryErrorUtf8(PsHandle printer, char* buffer, uint32_t size, uint32_t* needed);

#ifdef __cplusplus
}
#endif

#endif

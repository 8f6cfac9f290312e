/* The print system's C interface as a printer graphics driver sees it: the
 * engine services that a printer
 * graphics driver calls (bitmaps, surfaces, palettes, the abort check, code
 * pages, the last error), the spooler services (printers, driver
 * information, printer data, jobs, WritePrinter), and the driver's own entry
 * points and hooks. Every structure here lives in memory only; texts are
 * UTF-16 (char16_t) unless a name ends in Utf8. Conventions: PsBool results
 * are nonzero on success; on failure the calling thread's last error (read
 * with EngGetLastError) says why, with the numbers of platform/last_error.h.
 * The same interface is described in docs/print-system.md. */
#ifndef TESSEL_CONTRACTS_PRINT_SYSTEM_H
#define TESSEL_CONTRACTS_PRINT_SYSTEM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define PS_CHAR16 char16_t
#else
#define PS_CHAR16 uint16_t
#endif

#define PS_API __attribute__((visibility("default")))

typedef int32_t PsBool;
typedef struct PsPrinter* PsHandle;          /* an open printer */
typedef struct PsSurface* PsHsurf;           /* an engine surface */
typedef struct PsPalette* PsHpalette;
typedef struct PsEngineDevice* PsHdev;       /* the engine's side of a device */
typedef void* PsDhpdev;                      /* the driver's side of a device */

/* ---- engine: surfaces ---------------------------------------------------- */

#define PS_BMF_8BPP 4u
#define PS_BMF_TOPDOWN 1u
#define PS_SURFACE_BANDING 0x10u   /* marked by EngMarkBandingSurface */

/* A locked view of a surface. The driver may change bits, scan0, width,
 * height, rowStep and byteCount for the time it holds the view and must put
 * them back before it lets go. */
typedef struct PsSurfaceView {
  PsHsurf hsurf;
  PsDhpdev dhpdev;        /* set by EngAssociateSurface */
  PsHdev hdev;
  int32_t width, height;  /* pixels */
  uint32_t byteCount;
  uint8_t* bits;          /* first byte of the first row */
  uint8_t* scan0;         /* first row (top-down: equals bits) */
  int32_t rowStep;        /* bytes from one row to the next */
  uint32_t format;        /* PS_BMF_8BPP */
  uint32_t flags;         /* PS_SURFACE_BANDING, the driver's own bits */
} PsSurfaceView;

/* An 8-bit bitmap of width x height pixels with the given row step (bytes,
 * at least width). bits must be null (the engine allocates). 0 when the
 * bitmap cannot be made. */
PS_API PsHsurf EngCreateBitmap(int32_t width, int32_t height, int32_t rowStep, uint32_t format, uint32_t flags,
                               void* bits);
PS_API PsBool EngAssociateSurface(PsHsurf hsurf, PsHdev hdev, uint32_t hooks);
PS_API PsBool EngMarkBandingSurface(PsHsurf hsurf);
PS_API PsBool EngDeleteSurface(PsHsurf hsurf);
PS_API PsSurfaceView* EngLockSurface(PsHsurf hsurf);
PS_API void EngUnlockSurface(PsSurfaceView* view);

/* ---- engine: palettes, abort, text, errors -------------------------------- */

#define PS_PAL_INDEXED 1u
PS_API PsHpalette EngCreatePalette(uint32_t mode, uint32_t count, const uint32_t* colors);
PS_API PsBool EngDeletePalette(PsHpalette palette);

/* Nonzero when the job of the surface's device has been cancelled. */
PS_API PsBool EngCheckAbort(const PsSurfaceView* view);

PS_API uint32_t EngGetCurrentCodePage(void);
/* UTF-16 (inBytes bytes) to the code page; returns the bytes written, or -1
 * when the text does not fit or cannot be converted. */
PS_API int32_t EngWideCharToMultiByte(uint32_t codePage, const PS_CHAR16* text, int32_t inBytes, char* out,
                                      int32_t outBytes);

PS_API void EngSetLastError(uint32_t error);
PS_API uint32_t EngGetLastError(void);

/* ---- spooler ---------------------------------------------------------------
 * Functions that fill a caller's buffer take (buffer, size, needed): needed
 * always receives the full size; a smaller buffer fails with the
 * insufficient-buffer error. Structures come first in the buffer, the texts
 * they point to follow them in the same buffer. */

PS_API PsBool OpenPrinterW(const PS_CHAR16* name, PsHandle* printer, const void* defaults);
PS_API PsBool ClosePrinter(PsHandle printer);

/* "<driver directory>"; server and environment must be null; level 1. */
PS_API PsBool GetPrinterDriverDirectoryW(const PS_CHAR16* server, const PS_CHAR16* environment, uint32_t level,
                                         void* buffer, uint32_t size, uint32_t* needed);

#define PS_DRIVER_INFO_2 2u     /* GetPrinterDriverW level of PsDriverInfo2 */
typedef struct PsDriverInfo2 {
  uint32_t version;
  const PS_CHAR16* name;
  const PS_CHAR16* environment;
  const PS_CHAR16* driverPath;  /* the driver library, "<driver dir>/3/QMV73v.dll" */
  const PS_CHAR16* dataFile;    /* the compiled paper table */
  const PS_CHAR16* configFile;
} PsDriverInfo2;
PS_API PsBool GetPrinterDriverW(PsHandle printer, const PS_CHAR16* environment, uint32_t level, void* buffer,
                                uint32_t size, uint32_t* needed);

#define PS_PRINTER_ATTRIBUTE_BIDI 0x800u
#define PS_PRINTER_INFO_2 2u    /* GetPrinterW levels of the structures below */
#define PS_PRINTER_INFO_5 5u
#define PS_PRINTER_INFO_9 9u
typedef struct PsPrinterInfo2 {
  const PS_CHAR16* serverName;
  const PS_CHAR16* printerName;
  const PS_CHAR16* shareName;
  const PS_CHAR16* portName;
  const PS_CHAR16* driverName;
  const void* devMode;          /* the stored device mode, or null */
  uint32_t devModeSize;
  uint32_t attributes;
  uint32_t status;
} PsPrinterInfo2;
typedef struct PsPrinterInfo5 {
  const PS_CHAR16* printerName;
  const PS_CHAR16* portName;
  uint32_t attributes;
} PsPrinterInfo5;
typedef struct PsPrinterInfo9 {
  const void* devMode;          /* the per-user default device mode, or null */
  uint32_t devModeSize;
} PsPrinterInfo9;
PS_API PsBool GetPrinterW(PsHandle printer, uint32_t level, void* buffer, uint32_t size, uint32_t* needed);

/* Printer data. Results are error numbers (0 success, 2 not found, 234 more
 * data); types are PS_REG_*. */
#define PS_REG_SZ 1u
#define PS_REG_BINARY 3u
#define PS_REG_DWORD 4u
#define PS_ERROR_MORE_DATA 234u
PS_API uint32_t GetPrinterDataW(PsHandle printer, const PS_CHAR16* value, uint32_t* type, void* data,
                                uint32_t size, uint32_t* needed);
PS_API uint32_t GetPrinterDataExW(PsHandle printer, const PS_CHAR16* key, const PS_CHAR16* value, uint32_t* type,
                                  void* data, uint32_t size, uint32_t* needed);

/* Registry of the machine: keyPath begins with "HKLM\" or "HKCU\". */
PS_API uint32_t PsRegGetValueW(const PS_CHAR16* keyPath, const PS_CHAR16* value, uint32_t* type, void* data,
                               uint32_t size, uint32_t* needed);
PS_API PsBool PsRegKeyExistsW(const PS_CHAR16* keyPath);

typedef struct PsSystemTime {
  uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
} PsSystemTime;

#define PS_JOB_STATUS_ERROR 0x2u
#define PS_JOB_STATUS_DELETING 0x4u
#define PS_JOB_STATUS_PRINTED 0x80u
typedef struct PsJobInfo1 {
  uint32_t jobId;
  const PS_CHAR16* printerName;
  const PS_CHAR16* machineName;
  const PS_CHAR16* userName;
  const PS_CHAR16* document;
  const PS_CHAR16* dataType;
  const PS_CHAR16* statusText;
  uint32_t status;
  uint32_t priority, position, totalPages, pagesPrinted;
  PsSystemTime submitted;       /* universal time */
  uint64_t spooledBytes;        /* written with WritePrinter so far */
} PsJobInfo1;
PS_API PsBool GetJobW(PsHandle printer, uint32_t jobId, uint32_t level, void* buffer, uint32_t size,
                      uint32_t* needed);

typedef struct PsDocInfo1 {
  const PS_CHAR16* docName;
  const PS_CHAR16* outputFile;
  const PS_CHAR16* dataType;
} PsDocInfo1;
/* Starts a job on the printer; returns its id (0 on failure). */
PS_API uint32_t StartDocPrinterW(PsHandle printer, uint32_t level, const PsDocInfo1* doc);
PS_API PsBool WritePrinter(PsHandle printer, const void* data, uint32_t count, uint32_t* written);
/* Ends the job and delivers it to the printer's port; FALSE when the
 * delivery failed (the job then has status PS_JOB_STATUS_ERROR). */
PS_API PsBool EndDocPrinter(PsHandle printer);
/* Drops the job without delivering it. */
PS_API PsBool AbortPrinter(PsHandle printer);

/* ---- the driver's side ----------------------------------------------------- */

#define PS_ENGINE_VERSION 0x20000u

typedef struct PsDrvFn {
  uint32_t index;
  void* fn;
} PsDrvFn;

typedef struct PsDrvEnableData {
  uint32_t version;
  uint32_t count;
  PsDrvFn* fns;
} PsDrvEnableData;

typedef struct PsPoint {
  int32_t x, y;
} PsPoint;
typedef struct PsRect {
  int32_t left, top, right, bottom;
} PsRect;

/* Device information of DrvEnablePDEV. */
typedef struct PsDevInfo {
  uint32_t graphicsCaps;
  uint32_t fontCount;
  uint32_t ditherFormat;
  int32_t ditherCx, ditherCy;
  PsHpalette defaultPalette;
} PsDevInfo;

/* The 120-byte colour information of the halftone data. */
typedef struct PsColorInfo {
  uint8_t bytes[120];
} PsColorInfo;

/* Device geometry of DrvEnablePDEV. */
typedef struct PsGdiInfo {
  uint32_t version;
  uint32_t technology;          /* PS_DT_RASPRINTER */
  int32_t horzSize, vertSize;   /* negative: micrometres */
  uint32_t horzRes, vertRes;
  uint32_t bitsPixel, planes;
  uint32_t logPixelsX, logPixelsY;
  uint32_t aspectX, aspectY, aspectXY;
  uint32_t styleStep, denStyleStep;
  uint32_t paletteRegisters;
  PsPoint physicalOffset;
  PsPoint physicalSize;
  PsColorInfo colorInfo;
  uint32_t deviceDpi;
  uint32_t halftonePatternSize;
  uint32_t halftoneOutputFormat;
  uint32_t halftoneFlags;
  uint32_t primaryOrder;
} PsGdiInfo;
#define PS_DT_RASPRINTER 2u

/* Hook indexes of the driver's function table. */
enum {
  PS_INDEX_DrvEnablePDEV = 0,
  PS_INDEX_DrvCompletePDEV = 1,
  PS_INDEX_DrvDisablePDEV = 2,
  PS_INDEX_DrvEnableSurface = 3,
  PS_INDEX_DrvDisableSurface = 4,
  PS_INDEX_DrvResetPDEV = 7,
  PS_INDEX_DrvDisableDriver = 8,
  PS_INDEX_DrvEscape = 24,
  PS_INDEX_DrvDrawEscape = 25,
  PS_INDEX_DrvQueryFont = 26,
  PS_INDEX_DrvSendPage = 32,
  PS_INDEX_DrvStartPage = 33,
  PS_INDEX_DrvEndDoc = 34,
  PS_INDEX_DrvStartDoc = 35,
  PS_INDEX_DrvStartBanding = 57,
  PS_INDEX_DrvNextBand = 58
};

#define PS_ED_ABORTDOC 1u

typedef PsBool (*PsFnDrvEnableDriver)(uint32_t engineVersion, uint32_t size, PsDrvEnableData* out);
typedef void (*PsFnDrvDisableDriver)(void);
typedef PsBool (*PsFnDrvQueryDriverInfo)(uint32_t query, void* buffer, uint32_t size, uint32_t* needed);

typedef PsDhpdev (*PsFnDrvEnablePDEV)(const void* devMode, const PS_CHAR16* logAddress, uint32_t patternCount,
                                      PsHsurf* patterns, uint32_t capsSize, PsGdiInfo* caps,
                                      uint32_t devInfoSize, PsDevInfo* devInfo, PsHdev hdev,
                                      const PS_CHAR16* deviceName, PsHandle printer);
typedef void (*PsFnDrvCompletePDEV)(PsDhpdev dhpdev, PsHdev hdev);
typedef void (*PsFnDrvDisablePDEV)(PsDhpdev dhpdev);
typedef PsHsurf (*PsFnDrvEnableSurface)(PsDhpdev dhpdev);
typedef void (*PsFnDrvDisableSurface)(PsDhpdev dhpdev);
typedef PsBool (*PsFnDrvResetPDEV)(PsDhpdev oldDevice, PsDhpdev newDevice);
typedef uint32_t (*PsFnDrvEscape)(PsSurfaceView* view, uint32_t escape, uint32_t inSize, const void* in,
                                  uint32_t outSize, void* out);
typedef uint32_t (*PsFnDrvDrawEscape)(PsSurfaceView* view, uint32_t escape, const void* clip, const PsRect* bounds,
                                      uint32_t inSize, const void* in);
typedef intptr_t (*PsFnDrvQueryFont)(PsDhpdev dhpdev, uintptr_t file, uint32_t face, uintptr_t* id);
typedef PsBool (*PsFnDrvSendPage)(PsSurfaceView* view);
typedef PsBool (*PsFnDrvStartPage)(PsSurfaceView* view);
typedef PsBool (*PsFnDrvEndDoc)(PsSurfaceView* view, uint32_t flags);
typedef PsBool (*PsFnDrvStartDoc)(PsSurfaceView* view, const PS_CHAR16* docName, uint32_t jobId);
typedef PsBool (*PsFnDrvStartBanding)(PsSurfaceView* view, PsPoint* origin);
typedef PsBool (*PsFnDrvNextBand)(PsSurfaceView* view, PsPoint* origin);

#ifdef __cplusplus
}
#endif

#endif

// The exported interface of the template conversion library qmcn9265: the
// functions a label editor calls, and the last-error codes it reads back.
// Strings are zero-terminated bytes in the host's ANSI code page; results are
// 1 (TRUE) and 0 (FALSE). The library keeps process-wide state and expects its
// host to serialise all calls.
#pragma once

#include <cstdint>

extern "C" {

int Initialize(const char* hostString);
int TcGetLastError();
int GetKeyInfo(std::uint32_t keyIndex, std::uint16_t dataKind, char* label, std::uint32_t* keyCount);
int QueryInfo(int item, int value, int reserved);
int GetTMFFlag();
int CnvTmfToLx3(const char* templatePath, const char* lx3Path);
int CnvCsvToLx3(const char* databasePath, const char* lx3Path);
int CnvBmpToLx3(const char* bitmapPath, const char* lx3Path);
int CnvMgtToLx3(const char* messagePath, const char* lx3Path);
int CnvLx3ToMgt(const char* lx3Path, const char* messagePath);
int CnvTmfToPkf(const char* templatePath, const char* pkfPath);
int CnvLx3ToPkf(const char* lx3Path, const char* pkfPath);

// Not one of the printer tools' exports: a host without message boxes of its
// own gets the library's messages (UTF-8 text and caption) through this
// function; nullptr restores the default, standard error.
typedef void (*TcMessageHandler)(const char* text, const char* caption, void* context);
void TcSetMessageHandler(TcMessageHandler handler, void* context);

}  // extern "C"

namespace tessel::tmplconv {

// Last-error codes.
enum ErrorCode : int {
  kErrNone = 0,
  kErrDatabaseOpen = 1,
  kErrImageRead = 2,
  kErrFinishFile = 3,
  kErrNoMemory = 4,
  kErrNoObjects = 6,  // also: an unexpected failure
  kErrTooManyObjects = 8,
  kErrWrongPrinter = 11,
  kErrObjectsLeftOut = 14,
  kErrBarcodeLength = 17,
  // Not one of the printer's codes: the conversion is not part of this build yet.
  kErrNotBuilt = 50,
};

inline const char* errorMeaning(int code) {
  switch (code) {
    case kErrNone: return "no error";
    case kErrDatabaseOpen: return "the database file cannot be opened";
    case kErrImageRead: return "an image or bitmap file cannot be opened or read";
    case kErrFinishFile: return "a file error while finishing the LX3 header";
    case kErrNoMemory: return "memory exhausted";
    case kErrNoObjects: return "the template has no objects, or an unexpected failure";
    case kErrTooManyObjects: return "more than 1000 objects";
    case kErrWrongPrinter: return "the template's printer ID is not 9265";
    case kErrObjectsLeftOut: return "conversion completed, but at least one object could not be converted";
    case kErrBarcodeLength: return "barcode data too long or too short for its type";
    case kErrNotBuilt: return "this conversion is not built yet";
    default: return "unknown error";
  }
}

// Data kinds of LX3 content (high byte).
inline constexpr std::uint16_t kKindTemplate = 0x0100;
inline constexpr std::uint16_t kKindDatabase = 0x0200;
inline constexpr std::uint16_t kKindBitmap = 0x0800;
inline constexpr std::uint16_t kKindMessages = 0x0900;

}  // namespace tessel::tmplconv

// The calling thread's last error, with the error numbers of the original
// platform that callers and peers compare against.
#pragma once

#include <cstdint>

namespace tessel::platform {

enum : std::uint32_t {
  kErrorSuccess = 0,
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorAccessDenied = 5,
  kErrorInvalidHandle = 6,
  kErrorNotEnoughMemory = 8,
  kErrorInvalidData = 13,
  kErrorWriteFault = 29,
  kErrorReadFault = 30,
  kErrorNotSupported = 50,
  kErrorInvalidParameter = 87,
  kErrorBadDriverLevel = 119,
  kErrorInsufficientBuffer = 122,
  kErrorModNotFound = 126,
  kErrorProcNotFound = 127,
  kErrorAlreadyExists = 183,
  kErrorTimeout = 1460,
  kErrorInvalidPrinterName = 1801,
  kErrorCancelled = 1223,
};

void setLastError(std::uint32_t code);
std::uint32_t lastError();

}  // namespace tessel::platform

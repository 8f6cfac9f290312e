// One guard for every function a library exports to C callers: nothing
// thrown inside crosses the boundary. A failed call returns the function's
// fallback value with the last error set: the no-memory error for an
// allocation failure, the other error for anything else.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/last_error.h"

namespace tessel::platform {

// Where a library keeps its last error and which numbers it uses.
struct ExportErrors {
  void (*set)(std::uint32_t) = &setLastError;
  std::uint32_t noMemory = kErrorNotEnoughMemory;
  std::uint32_t other = kErrorInvalidParameter;
};

// Runs `body` (returning R, or void with no fallback) under the guard.
template <typename R, typename Body>
R guardExport(R fallback, const ExportErrors& errors, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    errors.set(errors.noMemory);
  } catch (...) {
    errors.set(errors.other);
  }
  return fallback;
}

template <typename R, typename Body>
R guardExport(R fallback, Body&& body) noexcept {
  return guardExport(std::move(fallback), ExportErrors{}, std::forward<Body>(body));
}

template <typename Body>
void guardExportVoid(const ExportErrors& errors, Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    errors.set(errors.noMemory);
  } catch (...) {
    errors.set(errors.other);
  }
}

// A guarded copy of function `Fn` with the same signature, for function
// tables handed to C callers; the fallback is the result type's zero (null,
// 0, FALSE). `SetError` receives the error.
template <auto Fn, void (*SetError)(std::uint32_t) = &setLastError>
struct Guarded;

template <typename R, typename... Args, R (*Fn)(Args...), void (*SetError)(std::uint32_t)>
struct Guarded<Fn, SetError> {
  static R call(Args... args) noexcept {
    const ExportErrors errors{SetError, kErrorNotEnoughMemory, kErrorInvalidParameter};
    if constexpr (std::is_void_v<R>) {
      guardExportVoid(errors, [&] { Fn(args...); });
    } else {
      return guardExport(R{}, errors, [&] { return Fn(args...); });
    }
  }
};

}  // namespace tessel::platform

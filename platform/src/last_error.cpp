/*
 * Keeps a last error code per thread, starting at success.
 */
#include "platform/last_error.h"

namespace tessel::platform {
namespace {
thread_local std::uint32_t t_lastError = kErrorSuccess;
}

void setLastError(std::uint32_t code) { t_lastError = code; }
std::uint32_t lastError() { return t_lastError; }

}  // namespace tessel::platform

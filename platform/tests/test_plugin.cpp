// A plug-in for the shared-library and last-error tests.
#include <cstdint>

#include "platform/last_error.h"

extern "C" int TestPlugAnswer() { return 42; }
extern "C" void TestPlugSetLastError(std::uint32_t code) { tessel::platform::setLastError(code); }

// Memory use of the running process, for benchmarks and diagnostics.
#pragma once

#include <cstdint>

namespace tessel::platform {

// The largest resident set the process has had so far, in bytes (0 when the
// system does not tell).
std::uint64_t peakResidentBytes();

}  // namespace tessel::platform

// Memory use of the running process, for benchmarks and diagnostics.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessel::platform {

// The largest resident set the process has had so far, in bytes (0 when the
// system does not tell).
std::uint64_t peakResidentBytes();

// A large buffer about to be filled at once: the system is asked for large
// pages for it, which spares a fault for every small page as it is first
// written. Only whole large pages inside the buffer are affected (the small
// pages before the first of them are made present at once); small buffers
// are left alone.
void preferLargePages(void* data, std::size_t size);

}  // namespace tessel::platform

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>

#include "platform/process_memory.h"

namespace tessel::platform {

std::uint64_t peakResidentBytes() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
}

void preferLargePages(void* data, std::size_t size) {
  constexpr std::uintptr_t kLarge = 2u << 20;
  if (!data || size < kLarge) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kLarge - 1);
#ifdef MADV_HUGEPAGE
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  // The small pages before the first large one are made present in one
  // call rather than by a fault each as the buffer fills from its start.
  constexpr std::uintptr_t kSmall = 4096;
  const auto head = reinterpret_cast<std::uintptr_t>(data) & ~(kSmall - 1);
  if (begin > head) ::madvise(reinterpret_cast<void*>(head), std::min<std::uintptr_t>(begin, end) - head, MADV_POPULATE_WRITE);
#endif
}

}  // namespace tessel::platform

// The spooler's queries answer in two calls: the first with no buffer gives
// the size needed, the second fills a buffer of that size. The records hold
// pointers into the buffer, so it is kept 8-byte aligned.
#pragma once

#include <cstdint>
#include <vector>

namespace tessel::contracts {

// Calls `query(buffer, size, &needed)` twice; empty when there is nothing or
// the second call fails.
template <typename Query>
std::vector<std::uint64_t> queryBuffer(Query query) {
  std::uint32_t needed = 0;
  query(nullptr, 0u, &needed);
  if (needed == 0) return {};
  std::vector<std::uint64_t> buffer((needed + 7) / 8);
  if (!query(buffer.data(), static_cast<std::uint32_t>(buffer.size() * 8), &needed)) return {};
  return buffer;
}

}  // namespace tessel::contracts

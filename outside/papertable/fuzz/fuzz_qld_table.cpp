// Fuzzes the compiled-table reader: any bytes must be refused or read, and
// a table that reads must encode back to the same bytes.
#include <cstdint>

#include "papertable/qld_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto table = tessel::papertable::decodeQld(bytes);
  if (table && tessel::papertable::encodeQld(*table) != std::vector<std::uint8_t>(bytes.begin(), bytes.end()))
    __builtin_trap();
  return 0;
}

// Fuzzes the printer paper data file reader: any bytes must be refused or
// read, and the records read must encode to the file without its region tag.
#include <cstdint>

#include "papertable/paper_data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto file = tessel::papertable::decodePaperData(std::span<const std::uint8_t>(data, size));
  if (!file) return 0;
  auto bytes = tessel::papertable::encodePaperData(file->records);
  const std::size_t skip = file->regionTag.size();
  if (!bytes || bytes->size() != size - skip || !std::equal(bytes->begin(), bytes->end(), data + skip))
    __builtin_trap();
  return 0;
}

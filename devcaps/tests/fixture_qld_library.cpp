// A stand-in of the paper table library for the capabilities tests. Its
// "compiled table" is a fixture file: the 118-byte header followed by kind-1
// records of 252 bytes. Other kinds are refused.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "contracts/qld_table.h"

namespace {

using tessel::qld::QldTable;

// Holds the whole file: the header followed by the records.
struct Fixture {
  std::vector<std::uint8_t> bytes;
};

// Files shorter than the header are refused and freed, and the handle is set only on success.
int openTable(void** handle, const void* path) {
  std::ifstream in(static_cast<const char*>(path), std::ios::binary);
  if (!in) return 0;
  auto* f = new Fixture{std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {})};
  if (f->bytes.size() < tessel::qld::kHeaderSize) {
    delete f;
    return 0;
  }
  *handle = f;
  return 1;
}

void closeTable(void* handle) { delete static_cast<Fixture*>(handle); }

// Only the header level is accepted, and only into a buffer of at least the header size.
int readHeader(void* handle, int level, void* buffer, std::uint32_t size, std::uint32_t* written) {
  const auto* f = static_cast<Fixture*>(handle);
  if (level != tessel::qld::kHeaderLevel || size < tessel::qld::kHeaderSize) return 0;
  std::memcpy(buffer, f->bytes.data(), tessel::qld::kHeaderSize);
  *written = tessel::qld::kHeaderSize;
  return 1;
}

// needed and count are set before the buffer check, so a call with a null buffer reports the size.
// A trailing partial record is counted in needed but not in count.
int readRecords(void* handle, int kind, void* buffer, std::uint32_t size, std::uint32_t* needed,
                std::uint32_t* count) {
  const auto* f = static_cast<Fixture*>(handle);
  if (kind != tessel::qld::kKindCapabilityRecord) return 0;
  const auto bytes = static_cast<std::uint32_t>(f->bytes.size() - tessel::qld::kHeaderSize);
  *needed = bytes;
  *count = bytes / tessel::qld::kCapabilityRecordSize;
  if (!buffer || size < bytes) return 0;
  std::memcpy(buffer, f->bytes.data() + tessel::qld::kHeaderSize, bytes);
  return 1;
}

}  // namespace

// The size field must equal sizeof(QldTable) before the four entries are filled in.
extern "C" int QLD_InitializeA(QldTable* table) {
  if (!table || table->size != sizeof(QldTable)) return 0;
  table->open = openTable;
  table->close = closeTable;
  table->readHeader = readHeader;
  table->readRecords = readRecords;
  return 1;
}

// A paper table library stand-in for the tests. It serves "tables" that the
// tests write themselves (see fake_table.h): a magic, failure switches, the
// 118-byte header, the kind-5 records and the kind-6 media definitions. It
// follows the library's calling contract, so loading is tested through the
// same calls as with the real library.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/byte_reader.h"
#include "contracts/qld_table.h"
#include "fake_table.h"
#include "platform/code_page.h"
#include "platform/files.h"

using namespace tessel;

namespace {

// One opened table file held in memory. `failures` is the bit set of testing::kFail* switches
// taken from the file. `records` and `blobs` each hold their fixed-size items back to back, with
// their counts beside them.
struct Table {
  std::uint32_t failures = 0;
  std::vector<std::uint8_t> header;
  std::vector<std::uint8_t> records;
  std::uint32_t recordCount = 0;
  std::vector<std::uint8_t> blobs;
  std::uint32_t blobCount = 0;
};

// `path` is a NUL-terminated UTF-16 string. It is converted to UTF-8 only to read the file. The
// file is read as: the 8-byte magic, the failure switches, the header, a record count and its
// records, then a blob count and its blobs.
int open(void** handle, const void* path) {
  const auto* p = static_cast<const char16_t*>(path);
  std::u16string wide;
  while (*p) wide.push_back(*p++);
  auto bytes = platform::readFile(platform::utf16ToUtf8(wide));
  if (!bytes) return 0;
  ByteReader r(*bytes);
  if (r.fixedText(8) != std::string(testing::kFakeTableMagic, 7)) return 0;
  auto* t = new Table;
  t->failures = r.u32();
  auto h = r.bytes(qld::kHeaderSize);
  t->header.assign(h.begin(), h.end());
  t->recordCount = r.u32();
  // The count is widened to size_t before multiplying, so count times record size is worked out in
  // size_t rather than in 32 bits.
  auto rec = r.bytes(std::size_t{t->recordCount} * qld::kPaperRecordSize);
  t->records.assign(rec.begin(), rec.end());
  t->blobCount = r.u32();
  auto b = r.bytes(std::size_t{t->blobCount} * qld::kMediaBlobSize);
  t->blobs.assign(b.begin(), b.end());
  // The reader is checked once, after every read. If any read came up short (for example, a
  // truncated file), the partial table is freed and `*handle` is left unset.
  if (!r.ok()) {
    delete t;
    return 0;
  }
  *handle = t;
  return 1;
}

void close(void* handle) { delete static_cast<Table*>(handle); }

// Fails when the level is wrong, when the buffer is smaller than the header, or when the
// kFailHeader switch is set. Otherwise it copies exactly kHeaderSize bytes.
int readHeader(void* handle, int level, void* buffer, std::uint32_t size, std::uint32_t* written) {
  auto* t = static_cast<Table*>(handle);
  if (level != qld::kHeaderLevel || size < qld::kHeaderSize || (t->failures & testing::kFailHeader)) return 0;
  std::memcpy(buffer, t->header.data(), qld::kHeaderSize);
  *written = qld::kHeaderSize;
  return 1;
}

// `count` and `needed` are set before the buffer is checked. A call with no buffer or a short one
// therefore reports the sizes and returns 0, and a second call with a big enough buffer fills it.
int readRecords(void* handle, int kind, void* buffer, std::uint32_t size, std::uint32_t* needed,
                std::uint32_t* count) {
  auto* t = static_cast<Table*>(handle);
  const std::vector<std::uint8_t>* data = kind == qld::kKindPaperRecord ? &t->records
                                          : kind == qld::kKindMediaBlob ? &t->blobs
                                                                         : nullptr;
  if (!data) return 0;
  *count = kind == qld::kKindPaperRecord ? t->recordCount : t->blobCount;
  *needed = static_cast<std::uint32_t>(data->size());
  // The 5 extra bytes make the reported size disagree with count times record size. The loader's
  // size check is tested this way.
  if (t->failures & testing::kFailWrongSize) *needed += 5;
  if (!buffer || size < data->size()) return 0;
  // kFailRecords is checked only after the size checks pass. The size query still reports sizes,
  // and only the filling call fails.
  if (t->failures & testing::kFailRecords) return 0;
  std::memcpy(buffer, data->data(), data->size());
  return 1;
}

}  // namespace

// The caller must set `table->size` to the struct size before calling. A null table or a size
// mismatch returns 0 and leaves the function pointers unset.
extern "C" __attribute__((visibility("default"))) int QLD_InitializeW(qld::QldTable* table) {
  if (!table || table->size != sizeof(qld::QldTable)) return 0;
  table->open = open;
  table->close = close;
  table->readHeader = readHeader;
  table->readRecords = readRecords;
  return 1;
}

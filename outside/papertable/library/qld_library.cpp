// The paper table library: the only reader of compiled paper tables. Every
// table is read whole and checked when it is opened; the handles hand out
// the header and the records of kinds 1, 5 and 6.
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "contracts/qld_table.h"
#include "papertable/qld_file.h"
#include "papertable/table_path.h"
#include "platform/code_page.h"
#include "platform/export_guard.h"
#include "platform/files.h"
#include "platform/last_error.h"

namespace {

using namespace tessel;
using papertable::QldTableImage;

// One heap object per open table; its address is the opaque handle given to callers and the value
// that liveHandles tracks.
struct Handle {
  QldTableImage table;
};

// Handles that are open, so that a stale or foreign handle is refused.
std::mutex g_lock;
// Built on first use; every access holds g_lock.
std::set<const Handle*>& liveHandles() {
  static std::set<const Handle*> handles;
  return handles;
}
// Only looks the address up and never dereferences it, so a freed or foreign pointer is refused
// without being touched.
bool isLive(const void* h) {
  std::lock_guard<std::mutex> guard(g_lock);
  return liveHandles().count(static_cast<const Handle*>(h)) != 0;
}

// Stores the code for the caller's last-error query and returns 0, the failure result of every int
// entry here.
int failWith(std::uint32_t error) {
  platform::setLastError(error);
  return 0;
}

// *handle is cleared first, so a failed open leaves it null. The file is read and decoded whole
// before any handle exists, and the handle is registered before the caller receives it.
int openPath(void** handle, const std::string& path) {
  if (handle == nullptr) return failWith(platform::kErrorInvalidParameter);
  *handle = nullptr;
  const auto file = papertable::resolveTablePath(path);
  auto bytes = platform::readFile(file);
  if (!bytes) return failWith(platform::kErrorFileNotFound);
  auto table = papertable::decodeQld(*bytes);
  if (!table) return failWith(platform::kErrorInvalidData);
  auto h = std::make_unique<Handle>();
  h->table = std::move(*table);
  {
    std::lock_guard<std::mutex> guard(g_lock);
    liveHandles().insert(h.get());
  }
  *handle = h.release();
  platform::setLastError(platform::kErrorSuccess);
  return 1;
}

int openW(void** handle, const void* path) {
  if (path == nullptr) return failWith(platform::kErrorInvalidParameter);
  const auto* wide = static_cast<const char16_t*>(path);
  std::size_t n = 0;
  while (wide[n] != 0 && n < 4096) ++n;
  // Paths of 4096 or more units are refused; the scan never reads beyond that many units.
  if (n == 4096) return failWith(platform::kErrorInvalidParameter);
  return openPath(handle, platform::utf16ToUtf8(std::u16string_view(wide, n)));
}

// Like openW, but the narrow bytes are passed to openPath without conversion.
int openA(void** handle, const void* path) {
  if (path == nullptr) return failWith(platform::kErrorInvalidParameter);
  const auto* narrow = static_cast<const char*>(path);
  std::size_t n = 0;
  while (narrow[n] != 0 && n < 4096) ++n;
  if (n == 4096) return failWith(platform::kErrorInvalidParameter);
  return openPath(handle, std::string(narrow, n));
}

// The handle is erased under the lock before it is deleted, so a second close of the same handle
// finds nothing and deletes nothing.
void closeHandle(void* handle) {
  if (handle == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (liveHandles().erase(static_cast<const Handle*>(handle)) == 0) return;  // not ours, or closed already
  }
  delete static_cast<Handle*>(handle);
}

int readHeader(void* handle, int level, void* buffer, std::uint32_t size, std::uint32_t* written) {
  if (!isLive(handle)) return failWith(platform::kErrorInvalidHandle);
  if (level != qld::kHeaderLevel) return failWith(platform::kErrorBadDriverLevel);
  // The size is stored before the buffer check, so a call with a null buffer reports 118 bytes
  // needed while failing with insufficient buffer.
  if (written) *written = qld::kHeaderSize;
  if (buffer == nullptr || size < qld::kHeaderSize) return failWith(platform::kErrorInsufficientBuffer);
  const auto& table = static_cast<const Handle*>(handle)->table;
  std::memcpy(buffer, table.header.data(), qld::kHeaderSize);
  platform::setLastError(platform::kErrorSuccess);
  return 1;
}

// needed and count are set before the buffer check. For example 3 media blobs give needed 381 and
// count 3, so a caller can query with a null buffer and then read.
template <typename Records>
int copyRecords(const Records& records, void* buffer, std::uint32_t size, std::uint32_t* needed,
                std::uint32_t* count) {
  using Record = typename Records::value_type;
  const auto total = static_cast<std::uint32_t>(records.size() * sizeof(Record));
  *needed = total;
  *count = static_cast<std::uint32_t>(records.size());
  if (buffer == nullptr || size < total) return failWith(platform::kErrorInsufficientBuffer);
  auto* out = static_cast<std::uint8_t*>(buffer);
  for (const auto& r : records) {
    std::memcpy(out, r.data(), r.size());
    out += r.size();
  }
  platform::setLastError(platform::kErrorSuccess);
  return 1;
}

// kind selects one of the three blocks; any other kind is refused.
int readRecords(void* handle, int kind, void* buffer, std::uint32_t size, std::uint32_t* needed,
                std::uint32_t* count) {
  if (!isLive(handle)) return failWith(platform::kErrorInvalidHandle);
  if (needed == nullptr || count == nullptr) return failWith(platform::kErrorInvalidParameter);
  const auto& table = static_cast<const Handle*>(handle)->table;
  switch (kind) {
    case qld::kKindCapabilityRecord: return copyRecords(table.capability, buffer, size, needed, count);
    case qld::kKindPaperRecord: return copyRecords(table.adjusted, buffer, size, needed, count);
    case qld::kKindMediaBlob: return copyRecords(table.media, buffer, size, needed, count);
    default: return failWith(platform::kErrorInvalidParameter);
  }
}

// Refuses a table whose size field is smaller than QldTable. open is the variant chosen by the
// export that was called.
int initialize(qld::QldTable* table, int (*open)(void**, const void*)) {
  if (table == nullptr || table->size < sizeof(qld::QldTable)) return failWith(platform::kErrorInvalidParameter);
  // Every function of the table runs under the export guard.
  table->open = open;
  table->close = platform::Guarded<&closeHandle>::call;
  table->readHeader = platform::Guarded<&readHeader>::call;
  table->readRecords = platform::Guarded<&readRecords>::call;
  return 1;
}

}  // namespace

// The W export opens UTF-16 paths and the A export opens narrow paths; both fill the same table.
extern "C" __attribute__((visibility("default"))) int QLD_InitializeW(tessel::qld::QldTable* table) {
  return platform::guardExport(0, [&] { return initialize(table, platform::Guarded<&openW>::call); });
}
extern "C" __attribute__((visibility("default"))) int QLD_InitializeA(tessel::qld::QldTable* table) {
  return platform::guardExport(0, [&] { return initialize(table, platform::Guarded<&openA>::call); });
}

#include "papertable/qld_client.h"

#include <cstring>

#include "common/qld_table.h"
#include "platform/shared_library.h"

namespace tessel::papertable {
namespace {

template <typename Record>
bool readKind(const qld::QldTable& t, void* handle, int kind, std::vector<Record>& out, std::string& error) {
  std::uint32_t needed = 0, count = 0;
  if (t.readRecords(handle, kind, nullptr, 0, &needed, &count) != 0) {
    error = "the size query of record kind " + std::to_string(kind) + " did not fail as it should";
    return false;
  }
  if (std::size_t{needed} != std::size_t{count} * sizeof(Record)) {
    error = "record kind " + std::to_string(kind) + " reports " + std::to_string(needed) + " bytes for " +
            std::to_string(count) + " records";
    return false;
  }
  std::vector<std::uint8_t> buffer(needed);
  std::uint32_t needed2 = 0, count2 = 0;
  if (t.readRecords(handle, kind, buffer.data(), needed, &needed2, &count2) == 0 || count2 != count) {
    error = "record kind " + std::to_string(kind) + " cannot be read";
    return false;
  }
  out.resize(count);
  for (std::size_t i = 0; i < count; ++i) std::memcpy(out[i].data(), buffer.data() + i * sizeof(Record), sizeof(Record));
  return true;
}

}  // namespace

std::optional<QldTableImage> readThroughLibrary(const std::filesystem::path& library, const std::string& table,
                                                std::string* error) {
  std::string why;
  auto fail = [&](std::string message) -> std::optional<QldTableImage> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  auto lib = platform::SharedLibrary::load(library, &why);
  if (!lib) return fail(why);
  auto init = lib->function<qld::InitializeFn>(qld::kInitializeA);
  if (!init) return fail(library.string() + " has no entry " + qld::kInitializeA);
  qld::QldTable t{};
  t.size = sizeof t;
  if (init(&t) == 0) return fail(library.string() + " refused to initialise");
  void* handle = nullptr;
  if (t.open(&handle, table.c_str()) == 0) return fail("the paper table " + table + " cannot be opened (missing or damaged)");
  QldTableImage image;
  std::uint32_t written = 0;
  bool ok = t.readHeader(handle, qld::kHeaderLevel, image.header.data(), qld::kHeaderSize, &written) != 0 &&
            written == qld::kHeaderSize;
  if (!ok) why = "the header of " + table + " cannot be read";
  ok = ok && readKind(t, handle, qld::kKindCapabilityRecord, image.capability, why) &&
       readKind(t, handle, qld::kKindPaperRecord, image.adjusted, why) &&
       readKind(t, handle, qld::kKindMediaBlob, image.media, why);
  t.close(handle);
  if (!ok) return fail(why);
  return image;
}

}  // namespace tessel::papertable

/*
 * Reads a paper table by calling an external library instead of parsing the file. It loads the
 * client from the given library path, opens the named table, and then reads the header and the
 * capability, paper and media record kinds in that order into a QldTableImage. The first failing
 * step stops the chain, and its message is passed out through error.
 */
#include "papertable/qld_client.h"

#include <array>
#include <cstring>

#include "contracts/qld_client.h"

namespace tessel::papertable {
namespace {

// Fetches every record of one kind at sizeof(Record) bytes each and copies them into out, sized to
// the count the library reports. If the read fails, out is left untouched and error holds the
// reason.
template <typename Record>
bool readKind(const qld::OpenTable& table, int kind, std::vector<Record>& out, std::string& error) {
  std::uint32_t count = 0;
  const auto bytes = table.readRecords(kind, static_cast<std::uint32_t>(sizeof(Record)), count, &error);
  if (!bytes) return false;
  out.resize(count);
  for (std::size_t i = 0; i < count; ++i) std::memcpy(out[i].data(), bytes->data() + i * sizeof(Record), sizeof(Record));
  return true;
}

}  // namespace

std::optional<QldTableImage> readThroughLibrary(const std::filesystem::path& library, const std::string& table,
                                                std::string* error) {
  // Every step writes its reason into this one string, and fail moves it out to the caller.
  std::string why;
  auto fail = [&]() -> std::optional<QldTableImage> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  const auto client = qld::QldClient::load(library, qld::PathKind::Narrow, &why);
  if (!client) return fail();
  const auto open = client->open(table, &why);
  if (!open) return fail();
  QldTableImage image;
  std::array<std::uint8_t, qld::kHeaderSize> header{};
  if (!open->readHeader(header, &why) || !readKind(*open, qld::kKindCapabilityRecord, image.capability, why) ||
      !readKind(*open, qld::kKindPaperRecord, image.adjusted, why) ||
      !readKind(*open, qld::kKindMediaBlob, image.media, why))
    return fail();
  // The header is copied into the image only after all four reads have succeeded.
  std::memcpy(image.header.data(), header.data(), header.size());
  return image;
}

}  // namespace tessel::papertable

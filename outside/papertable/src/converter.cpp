/*
 * Turns a decoded paper table into the bytes of a paper data file. It keeps the media blob of each
 * record whose adjusted record carries the source origin and whose blob has a nonzero first byte.
 * Each kept blob must name the same paper code as its adjusted record, and then the list goes to
 * encodePaperData.
 */
#include "papertable/converter.h"

#include "common/byte_writer.h"
#include "papertable/paper_data_file.h"

namespace tessel::papertable {

std::optional<std::vector<std::uint8_t>> buildPaperData(const QldTableImage& table, std::string* error) {
  auto fail = [&](std::string message) -> std::optional<std::vector<std::uint8_t>> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  // Record i of each kind must describe the same paper, so the two vectors must pair up one to
  // one.
  if (table.adjusted.size() != table.media.size()) return fail("the table's record kinds disagree in count");
  std::vector<MediaBlob> records;
  for (std::size_t i = 0; i < table.adjusted.size(); ++i) {
    if (table.adjusted[i][adjusted::kOrigin] != adjusted::kOriginSource) continue;
    const auto& blob = table.media[i];
    // A blob whose first byte is zero is skipped quietly rather than failing the conversion.
    if (blob[0] == 0) continue;
    if (loadU16(blob, qld::kMediaBlobPaperCode) != loadU16(table.adjusted[i], paper::kCode))
      return fail("the media definition of record " + std::to_string(i) + " names another paper");
    records.push_back(blob);
  }
  auto bytes = encodePaperData(records);
  if (!bytes) return fail(std::to_string(records.size()) + " papers are more than one paper data file holds (255)");
  return bytes;
}

}  // namespace tessel::papertable

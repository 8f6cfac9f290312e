/*
 * Writes and reads paper data files, which hold the command bytes, a one-byte record count, and
 * then the media blobs back to back. decodePaperData also accepts a four-byte region tag, "JJJJ"
 * or "EEEE", before the command and keeps it in regionTag. encodePaperData never writes that tag.
 * Decoding requires the bytes after the count to be exactly count blobs long.
 */
#include "papertable/paper_data_file.h"

#include <algorithm>
#include <cstring>

#include "common/byte_reader.h"
#include "common/byte_writer.h"

namespace tessel::papertable {

std::optional<std::vector<std::uint8_t>> encodePaperData(const std::vector<MediaBlob>& records) {
  // The count is written as a single byte, so a list over kMaxPaperDataRecords yields nullopt
  // instead of a wrapped count.
  if (records.size() > kMaxPaperDataRecords) return std::nullopt;
  ByteWriter w;
  w.bytes(kPaperDataCommand);
  w.u8(static_cast<std::uint8_t>(records.size()));
  for (const auto& r : records) w.bytes(r);
  return w.take();
}

std::optional<PaperDataFile> decodePaperData(std::span<const std::uint8_t> bytes, std::string* error) {
  auto fail = [&](std::string message) -> std::optional<PaperDataFile> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  PaperDataFile file;
  ByteReader r(bytes);
  auto first = r.bytes(4);
  if (!r.ok()) return fail("not a paper data file: too short");
  const std::string tag(first.begin(), first.end());
  // When a region tag is found, the command is read from the next four bytes; otherwise those
  // first four bytes must already be the command.
  if (tag == "JJJJ" || tag == "EEEE") {
    file.regionTag = tag;
    first = r.bytes(4);
    if (!r.ok()) return fail("not a paper data file: too short after the region tag");
  }
  if (!std::equal(first.begin(), first.end(), kPaperDataCommand.begin()))
    return fail("not a paper data file: it does not begin with ESC i U w");
  const std::uint8_t count = r.u8();
  if (!r.ok()) return fail("paper data file has no record count");
  // An exact match is required: with a count of 3, one stray trailing byte or one missing byte
  // makes the whole file fail.
  if (r.remaining() != std::size_t{count} * kMediaBlobSize)
    return fail("paper data file holds " + std::to_string(r.remaining()) + " record bytes for " +
                std::to_string(count) + " records of 127 bytes");
  file.records.resize(count);
  // Each record is filled from the next rec.size() bytes in file order, relying on the length
  // check above to cover every read.
  for (auto& rec : file.records) std::memcpy(rec.data(), r.bytes(rec.size()).data(), rec.size());
  return file;
}

}  // namespace tessel::papertable

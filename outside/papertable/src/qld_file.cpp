/*
 * Encodes and decodes the paper table file. The file starts with a fixed prefix: magic, version,
 * flags, total size, CRC-32, paper count, four record sizes and a reserved word. After the prefix
 * come the header, then every capability record, every adjusted record and every media blob, each
 * group in record order. The CRC covers everything from offset 16 on, so the size and checksum
 * fields themselves are excluded. decodeQld checks every prefix field, the overall length, the
 * checksum and the header's own paper count before it returns a table.
 */
#include "papertable/qld_file.h"

#include <cstring>

#include "common/byte_reader.h"
#include "common/byte_writer.h"

namespace tessel::papertable {
namespace {

// Builds the reflected CRC-32 lookup table for polynomial 0xEDB88320, the same CRC that zlib uses.
std::array<std::uint32_t, 256> makeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// This is the first byte after the checksum field, which sits at offset 12.
constexpr std::size_t kChecksummedFrom = 16;

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  // With the standard initial value and final inversion, crc32 of the ASCII text "123456789" gives
  // 0xCBF43926.
  static const auto table = makeCrcTable();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::vector<std::uint8_t> encodeQld(const QldTableImage& table) {
  // One count is written for all three record groups, so all three vectors must be the same
  // length. Otherwise decodeQld rejects the file for a size mismatch.
  const auto n = static_cast<std::uint32_t>(table.capability.size());
  ByteWriter w;
  w.bytes(kQldMagic);
  w.u16(kQldVersion);
  w.u16(0);
  w.u32(0);  // file size, patched below
  w.u32(0);  // checksum, patched below
  w.u32(n);
  w.u16(kHeaderSize);
  w.u16(kCapabilityRecordSize);
  w.u16(kPaperRecordSize);
  w.u16(kMediaBlobSize);
  w.u32(0);
  w.bytes(table.header);
  for (const auto& r : table.capability) w.bytes(r);
  for (const auto& r : table.adjusted) w.bytes(r);
  for (const auto& r : table.media) w.bytes(r);
  // The placeholders at offsets 8 and 12 are filled only once the full length is known.
  w.patchU32(8, static_cast<std::uint32_t>(w.size()));
  const auto& data = w.data();
  w.patchU32(12, crc32(std::span(data).subspan(kChecksummedFrom)));
  return w.take();
}

std::optional<QldTableImage> decodeQld(std::span<const std::uint8_t> bytes, std::string* error) {
  // This length check means the prefix fields read below cannot run past the end of the input.
  if (bytes.size() < kQldPrefixSize + kHeaderSize) {
    fail(error, "not a paper table: " + std::to_string(bytes.size()) + " bytes is too short");
    return std::nullopt;
  }
  ByteReader r(bytes);
  const auto magic = r.bytes(4);
  if (!std::equal(magic.begin(), magic.end(), kQldMagic.begin())) {
    fail(error, "not a paper table: wrong magic");
    return std::nullopt;
  }
  const std::uint16_t version = r.u16();
  const std::uint16_t flags = r.u16();
  const std::uint32_t size = r.u32();
  const std::uint32_t checksum = r.u32();
  const std::uint32_t count = r.u32();
  // The four record sizes are stored in the order header, capability, paper, media.
  const std::uint16_t sizes[4] = {r.u16(), r.u16(), r.u16(), r.u16()};
  const std::uint32_t reserved = r.u32();
  if (version != kQldVersion) {
    fail(error, "paper table version " + std::to_string(version) + " is not supported");
    return std::nullopt;
  }
  if (flags != 0 || reserved != 0) {
    fail(error, "paper table has unknown flags");
    return std::nullopt;
  }
  if (sizes[0] != kHeaderSize || sizes[1] != kCapabilityRecordSize || sizes[2] != kPaperRecordSize ||
      sizes[3] != kMediaBlobSize) {
    fail(error, "paper table record sizes do not match");
    return std::nullopt;
  }
  if (size != bytes.size()) {
    fail(error, "paper table is truncated or padded: header says " + std::to_string(size) + " bytes, file has " +
                    std::to_string(bytes.size()));
    return std::nullopt;
  }
  // The count is capped before it is multiplied into the expected length below.
  if (count > kMaxTablePapers) {
    fail(error, "paper table claims " + std::to_string(count) + " papers");
    return std::nullopt;
  }
  // For example, a count of 3 needs the prefix and header plus three times the sum of the three
  // record sizes.
  const std::size_t expected =
      kQldPrefixSize + kHeaderSize + std::size_t{count} * (kCapabilityRecordSize + kPaperRecordSize + kMediaBlobSize);
  if (expected != bytes.size()) {
    fail(error, "paper table size does not match its paper count");
    return std::nullopt;
  }
  // The checksum is verified only after the structural checks, over the same range that encodeQld
  // summed.
  if (crc32(bytes.subspan(kChecksummedFrom)) != checksum) {
    fail(error, "paper table checksum does not match (the file is damaged)");
    return std::nullopt;
  }
  QldTableImage table;
  // take copies out.size() bytes from the reader's current position, which begins at the header
  // once the prefix has been read.
  auto take = [&](auto& out) { std::memcpy(out.data(), r.bytes(out.size()).data(), out.size()); };
  take(table.header);
  // The header keeps its own copy of the paper count, and it must agree with the prefix.
  if (loadU16(table.header, header::kPaperCount) != count) {
    fail(error, "paper table header disagrees with its paper count");
    return std::nullopt;
  }
  table.capability.resize(count);
  table.adjusted.resize(count);
  table.media.resize(count);
  for (auto& rec : table.capability) take(rec);
  for (auto& rec : table.adjusted) take(rec);
  for (auto& rec : table.media) take(rec);
  // The reader must neither have run short nor have bytes left over.
  if (!r.ok() || !r.atEnd()) {
    fail(error, "paper table is malformed");
    return std::nullopt;
  }
  return table;
}

}  // namespace tessel::papertable

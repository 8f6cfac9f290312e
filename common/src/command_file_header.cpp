/*
 * Writes and reads the 16-byte command file header. The layout is the four magic bytes, a marker
 * byte, the series and model codes, a zero byte, the payload length as a little-endian u32, and
 * four zero bytes. makeCommandFile puts a header in front of the payload and takes the length from
 * the payload's size.
 */
#include "common/command_file_header.h"

#include <algorithm>

#include "common/byte_reader.h"
#include "common/byte_writer.h"

namespace tessel {

std::array<std::uint8_t, CommandFileHeader::kSize> CommandFileHeader::toBytes() const {
  ByteWriter w;
  w.bytes(kMagic);
  w.u8(kMarker);
  w.u8(seriesCode);
  w.u8(modelCode);
  w.u8(0);
  w.u32(payloadLength);
  w.zeros(4);
  // The fields come to exactly 16 bytes (4+1+1+1+1+4+4), so the copy fills the array.
  std::array<std::uint8_t, kSize> out{};
  std::copy(w.data().begin(), w.data().end(), out.begin());
  return out;
}

std::optional<CommandFileHeader> CommandFileHeader::parse(std::span<const std::uint8_t> bytes) {
  ByteReader r(bytes);
  auto magic = r.bytes(kMagic.size());
  // The magic is checked first, and input shorter than four bytes fails through r.ok().
  if (!r.ok() || !std::equal(magic.begin(), magic.end(), kMagic.begin())) return std::nullopt;
  CommandFileHeader h;
  const std::uint8_t marker = r.u8();
  h.seriesCode = r.u8();
  h.modelCode = r.u8();
  // The reserved bytes are skipped and not checked, so any value there is accepted.
  r.skip(1);
  h.payloadLength = r.u32();
  r.skip(4);
  // One ok() check covers every read in the group, so a header cut short anywhere is refused; the
  // marker is compared last.
  if (!r.ok() || marker != kMarker) return std::nullopt;
  return h;
}

std::vector<std::uint8_t> makeCommandFile(std::uint8_t seriesCode, std::uint8_t modelCode,
                                          std::span<const std::uint8_t> payload) {
  CommandFileHeader h{seriesCode, modelCode, static_cast<std::uint32_t>(payload.size())};
  const auto head = h.toBytes();
  std::vector<std::uint8_t> out(head.begin(), head.end());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

}  // namespace tessel

/*
 * Builds and reads the 58-byte monitor job header. forPage copies the job and paper values out of
 * a PageSetup, toBytes lays them out at fixed offsets, and parse reads the same layout back, so
 * any change to an offset must be made in both.
 */
#include "driver/render/monitor_job_header.h"

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "driver/render/page_header.h"

namespace tessel::render {

MonitorJobHeader MonitorJobHeader::forPage(const PageSetup& setup) {
  MonitorJobHeader h;
  h.paperCode = static_cast<std::uint16_t>(setup.paper.code);
  h.unit = setup.job.unit;
  h.copies = static_cast<std::uint16_t>(setup.job.copies);
  h.collate = setup.job.collate;
  h.reverseOrder = setup.job.reverseOrder;
  h.mediaWidthMm = render::mediaWidthMm(setup.widthPaper);
  const std::uint8_t type = render::mediaType(setup.paper);
  // mediaType gives 0 for a paper that is neither continuous nor die-cut, so such a paper is
  // announced with type 1.
  h.mediaType = type == 0 ? 1 : type;
  h.labelLengthMm = render::labelLengthMm(setup.paper);
  return h;
}

std::array<std::uint8_t, MonitorJobHeader::kSize> MonitorJobHeader::toBytes() const {
  // Built in place: this runs once per page and allocates nothing.
  std::array<std::uint8_t, kSize> out{};
  std::span<std::uint8_t> b(out);
  storeU32(b, 0, kSize);
  storeU16(b, 8, paperCode);
  b[10] = unit;
  b[11] = 1;
  storeU16(b, 12, copies);
  b[14] = collate;
  b[15] = reverseOrder;
  const std::u16string_view name = renderer.empty() ? kRenderer : std::u16string_view(renderer);
  // At most kNameUnits - 1 = 15 units are written, so the last unit (bytes 46 and 47) stays zero
  // from out{}. kRenderer's 10 units fill bytes 16 to 35.
  for (std::size_t i = 0; i < name.size() && i + 1 < kNameUnits; ++i) storeU16(b, 16 + 2 * i, name[i]);
  b[55] = mediaWidthMm;
  b[56] = mediaType;
  b[57] = labelLengthMm;
  return out;
}
// Size, four zero bytes, paper code, unit, the fixed 1, copies, collate, order, a 32-byte name,
// seven zero bytes and the three media bytes; the field widths must keep adding up to kSize.
static_assert(MonitorJobHeader::kSize == 4 + 4 + 2 + 1 + 1 + 2 + 1 + 1 + 32 + 4 + 3 + 3);

std::optional<MonitorJobHeader> MonitorJobHeader::parse(std::span<const std::uint8_t> bytes) {
  ByteReader r(bytes);
  if (r.u32() != kSize) return std::nullopt;
  MonitorJobHeader h;
  r.skip(4);
  h.paperCode = r.u16();
  h.unit = r.u8();
  // Byte 11, which toBytes always sets to 1, is not checked.
  r.skip(1);
  h.copies = r.u16();
  h.collate = r.u8();
  h.reverseOrder = r.u8();
  h.renderer = r.fixedText16(kNameUnits);
  r.skip(4 + 3);
  h.mediaWidthMm = r.u8();
  h.mediaType = r.u8();
  h.labelLengthMm = r.u8();
  if (!r.ok()) return std::nullopt;
  return h;
}

}  // namespace tessel::render

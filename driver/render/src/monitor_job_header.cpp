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
  h.mediaType = type == 0 ? 1 : type;
  h.labelLengthMm = render::labelLengthMm(setup.paper);
  return h;
}

std::array<std::uint8_t, MonitorJobHeader::kSize> MonitorJobHeader::toBytes() const {
  ByteWriter w;
  w.u32(kSize);
  w.u32(0);
  w.u16(paperCode);
  w.u8(unit);
  w.u8(1);
  w.u16(copies);
  w.u8(collate);
  w.u8(reverseOrder);
  w.fixedText16(renderer, kNameUnits);
  w.u32(0);
  w.zeros(3);
  w.u8(mediaWidthMm);
  w.u8(mediaType);
  w.u8(labelLengthMm);
  std::array<std::uint8_t, kSize> out{};
  const auto& d = w.data();
  std::copy(d.begin(), d.end(), out.begin());
  return out;
}
static_assert(MonitorJobHeader::kSize == 4 + 4 + 2 + 1 + 1 + 2 + 1 + 1 + 32 + 4 + 3 + 3);

std::optional<MonitorJobHeader> MonitorJobHeader::parse(std::span<const std::uint8_t> bytes) {
  ByteReader r(bytes);
  if (r.u32() != kSize) return std::nullopt;
  MonitorJobHeader h;
  r.skip(4);
  h.paperCode = r.u16();
  h.unit = r.u8();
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

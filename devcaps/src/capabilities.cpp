/*
 * Answers device-capability queries from the paper groups built at load time. answerCapability
 * picks the answer for each capability: papers, positions and feed lengths are written as packed
 * records into the caller's buffer, or only counted when that buffer is null. The Scale from
 * scaleFrom doubles dot values on an axis whose device-mode resolution is twice the table's, and
 * leaves tenths untouched. Papers and positions are both written in group order A, B, C, so record
 * i of one answer describes the same paper as record i of the other.
 */
#include "devcaps/capabilities.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "common/byte_writer.h"

namespace tessel::devcaps {
namespace {

// Each text field is 50 bytes: at most 49 bytes of text, with the rest zero-filled so that the
// text always ends in a terminator. For example, "3 mm" gives 4 bytes followed by 46 zeros.
constexpr std::size_t kTextField = 50;

void storeText(std::span<std::uint8_t> b, std::size_t at, std::string_view text) {
  const std::size_t n = std::min(text.size(), kTextField - 1);
  std::memcpy(b.data() + at, text.data(), n);
  std::memset(b.data() + at + n, 0, kTextField - n);
}

// Keeps only the low 16 bits, so a scaled value must fit in 16 bits to come out as written.
std::uint16_t u16(std::int32_t v) { return static_cast<std::uint16_t>(v); }

// Writes one 138-byte paper record; bytes 131 to 137 are not touched.
void storePaper(std::span<std::uint8_t> b, const PaperSummary& p, bool singleLabelGroup, Scale s) {
  storeU16(b, 0, u16(p.code));
  storeU16(b, 2, u16(p.alongDots * s.y));
  storeU16(b, 4, u16(p.alongTenths));
  storeU16(b, 6, u16(p.alongMarginDots * s.y));
  storeU16(b, 8, u16(p.alongPrintableDots * s.y));
  // Offset 10 is always written as zero.
  storeU16(b, 10, 0);
  storeText(b, 12, p.name1);
  storeText(b, 62, p.name2);
  storeU16(b, 112, u16(p.acrossDots * s.x));
  storeU16(b, 114, u16(p.acrossTenths));
  storeU16(b, 116, u16(p.acrossMarginDots * s.x));
  storeU16(b, 118, u16(p.acrossPrintableDots * s.x));
  storeU16(b, 120, u16(p.acrossPrintableTenths));
  storeU16(b, 122, u16(p.alongPrintableTenths));
  storeU32(b, 124, p.flags);
  // Groups A and B always report the paper's own code and one label per page. Group C reports
  // codeToReport and labelsPerPage from the summary.
  storeU16(b, 128, u16(singleLabelGroup ? p.code : p.codeToReport));
  b[130] = static_cast<std::uint8_t>(singleLabelGroup ? 1 : p.labelsPerPage);
}

// A 20-byte record: the flags, then left, top, right and bottom. Left and right scale by x, top
// and bottom by y, so clip {3,4,5,6} with x=2 and y=1 gives 6, 4, 10, 6.
void storePosition(std::span<std::uint8_t> b, const PositionRecord& p, Scale s) {
  storeU32(b, 0, p.flags);
  storeU32(b, 4, static_cast<std::uint32_t>(p.clip[0] * s.x));
  storeU32(b, 8, static_cast<std::uint32_t>(p.clip[1] * s.y));
  storeU32(b, 12, static_cast<std::uint32_t>(p.clip[2] * s.x));
  storeU32(b, 16, static_cast<std::uint32_t>(p.clip[3] * s.y));
}

std::uint32_t papers(const PaperGroups& g, std::uint8_t* out, Scale s) {
  const auto count = static_cast<std::uint32_t>(g.paperCount());
  // With a null buffer only the count is returned, so the caller can size its buffer as count
  // times the record size.
  if (!out) return count;
  std::size_t i = 0;
  for (const auto* group : {&g.a, &g.b, &g.c}) {
    // Only group C gets false here.
    const bool singleLabelGroup = group != &g.c;
    for (const auto& p : group->papers)
      storePaper(std::span<std::uint8_t>(out + kPaperRecordBytes * i++, kPaperRecordBytes), p, singleLabelGroup, s);
  }
  return count;
}

std::uint32_t positions(const PaperGroups& g, std::uint8_t* out, Scale s) {
  const auto count = static_cast<std::uint32_t>(g.paperCount());
  if (!out) return count;
  std::size_t i = 0;
  for (const auto* group : {&g.a, &g.b, &g.c})
    for (const auto& p : group->positions)
      storePosition(std::span<std::uint8_t>(out + kPositionRecordBytes * i++, kPositionRecordBytes), p, s);
  return count;
}

// Two fixed feed lengths. Only their dot values scale, and only by y: 24 and 1015 become 48 and
// 2030 when y is doubled.
std::uint32_t feedLengths(std::uint8_t* out, Scale s) {
  if (!out) return 2;
  struct Entry {
    std::uint8_t id;
    int dots;
    std::string_view metric, inch;
  };
  static constexpr Entry kEntries[] = {{3, 24, "3 mm", "3 \""}, {127, 1015, "127 mm", "5 \""}};
  for (std::size_t i = 0; i < 2; ++i) {
    std::span<std::uint8_t> b(out + kFeedLengthRecordBytes * i, kFeedLengthRecordBytes);
    b[0] = kEntries[i].id;
    storeU16(b, 1, u16(kEntries[i].dots * s.y));
    storeText(b, 3, kEntries[i].metric);
    storeText(b, 53, kEntries[i].inch);
  }
  return 2;
}

}  // namespace

// Keeps the default scale when the device mode is null, or when its size field is smaller than the
// offset of the y resolution plus 2. Print quality is compared with twice xResolution and the y
// resolution with twice yResolution; any other value, such as 300 against a 203 table, leaves that
// axis at 1.
Scale scaleFrom(const std::uint8_t* devMode, const TableValues& table) {
  Scale s;
  if (!devMode) return s;
  const std::span<const std::uint8_t> b(devMode, kDevModeYResolutionOffset + 2);
  if (loadU16(b, kDevModeSizeOffset) < kDevModeYResolutionOffset + 2) return s;
  const auto quality = static_cast<std::int16_t>(loadU16(b, kDevModePrintQualityOffset));
  const auto yResolution = static_cast<std::int16_t>(loadU16(b, kDevModeYResolutionOffset));
  if (yResolution == 2 * table.yResolution) s.y = 2;
  if (quality == 2 * table.xResolution) s.x = 2;
  return s;
}

std::uint32_t answerCapability(const PaperGroups* groups, std::uint16_t capability, std::uint8_t* output,
                               const std::uint8_t* devMode) {
  if (!groups) return kCapabilityError;
  // Needs no device mode: kind2 goes in the high byte, so kinds '1' and '3' give '3' * 256 + '1'.
  if (capability == kCapTableKind) return groups->table.kind2 * 256u + groups->table.kind1;
  // Without a device mode only identification is answered, so papers give the error even when only
  // the count is asked for.
  if (!devMode) return capability == kCapIdentification ? kIdentificationValue : kCapabilityError;
  const Scale s = scaleFrom(devMode, groups->table);
  switch (capability) {
    case kCapPapers: return papers(*groups, output, s);
    case kCapIdentification: return kIdentificationValue;
    case kCapFeedLengths: return feedLengths(output, s);
    // These answers are constants and ignore the output buffer.
    case kCapFeedLengthCount: return 2;
    case kCap274:
    case kCap275: return 0;
    case kCap276: return 1;
    case kCapPositions: return positions(*groups, output, s);
    default: return kCapabilityError;
  }
}

}  // namespace tessel::devcaps

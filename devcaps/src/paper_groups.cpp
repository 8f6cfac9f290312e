/*
 * Turns the kind-1 paper records of the preset table into the paper summaries and position records
 * that the capability answers are written from. tableValuesFromHeader takes the kind bytes,
 * default length and resolutions from the header. buildPaperGroups checks that the record bytes
 * match the count, then for each record, in table order, picks group A, B or C by media kind and
 * appends the results of summarise and positionOf together. summarise fills a continuous paper's
 * length from the table values, swaps the sides of rotated records and converts the UTF-16 names
 * through ansiName.
 */
#include "devcaps/paper_groups.h"

#include <new>

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "contracts/qld_table.h"
#include "platform/code_page.h"

namespace tessel::devcaps {
namespace {

// Kind-1 record offsets.
constexpr std::size_t kName1 = 0, kName2 = 64, kNameUnits = 32;
constexpr std::size_t kMediaKind = 192, kCode = 194;
constexpr std::size_t kWidthGroup = 196, kLengthGroup = 204;  // size, printable (tenths), size, printable (dots)
constexpr std::size_t kWidthMargin = 212, kLengthMargin = 214;
constexpr std::size_t kLeftOffset = 218, kLabelsMinusOne = 226, kClip = 228, kSingleLabelCode = 236;
constexpr std::size_t kFlags = 244;
// Bit 0x02 swaps width and length when across and along are chosen; bit 0x08 sets
// kPositionSeeRecord.
constexpr std::uint8_t kRecordRotated = 0x02, kRecordSeePosition = 0x08;
constexpr std::size_t kNameBytes = 49;  // plus a terminator in a 50-byte field

// Sign-extends, so 0xFFFF reads as -1.
std::int32_t s16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int16_t>(loadU16(b, at));
}

// Reads 32 UTF-16 units (64 bytes) starting at `at`; name2 at 64 directly follows name1.
std::u16string name16(std::span<const std::uint8_t> record, std::size_t at) {
  ByteReader r(record.subspan(at, 2 * kNameUnits));
  return r.fixedText16(kNameUnits);
}

// One group of four: size and printable size in tenths, then in dots.
struct SideGroup {
  std::int32_t tenths, printableTenths, dots, printableDots, marginDots;
};

}  // namespace

TableValues tableValuesFromHeader(std::span<const std::uint8_t> header) {
  TableValues t;
  // A header shorter than qld::kHeaderSize leaves every default in place.
  if (header.size() < qld::kHeaderSize) return t;
  t.kind1 = header[qld::kHeaderKind];
  t.kind2 = header[qld::kHeaderKind2];
  t.defaultLengthDots = s16(header, qld::kHeaderDefaultLengthDots);
  t.defaultLengthTenths = s16(header, qld::kHeaderDefaultLengthTenths);
  if (const auto x = s16(header, qld::kHeaderXResolution); x != 0) t.xResolution = x;
  if (const auto y = s16(header, qld::kHeaderYResolution); y != 0) t.yResolution = y;
  return t;
}

GroupId groupOf(std::uint16_t mediaKind) {
  // All 16 bits are compared, so 11 | 0x100 falls into group C.
  if (mediaKind == 138 || mediaKind == 139) return GroupId::A;
  if (mediaKind == 8 || mediaKind == 11) return GroupId::B;
  return GroupId::C;
}

std::string ansiName(std::u16string_view name, unsigned codePage, std::size_t maxBytes) {
  // The whole name is used in one piece when it converts and fits.
  if (auto whole = platform::toAnsi(name, codePage); whole && whole->size() <= maxBytes) return *whole;
  // Character by character, so that a cut never splits a double-byte
  // character and an unmappable one becomes '?'.
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    std::size_t n = 1;
    // A high surrogate followed by another unit is converted as a pair; a high surrogate in the
    // last unit is converted alone.
    if (name[i] >= 0xD800 && name[i] < 0xDC00 && i + 1 < name.size()) n = 2;
    const auto one = platform::toAnsi(name.substr(i, n), codePage);
    const std::string piece = one ? *one : std::string("?");
    // Stops at the first piece that does not fit instead of skipping it. With 48 bytes already
    // used and a two-byte piece next, the result stays at 48 bytes.
    if (out.size() + piece.size() > maxBytes) break;
    out += piece;
    i += n;
  }
  return out;
}

PaperSummary summarise(std::span<const std::uint8_t, kCapabilityRecordSize> record, const TableValues& table,
                       unsigned codePage) {
  const std::span<const std::uint8_t> b = record;
  SideGroup width{s16(b, kWidthGroup), s16(b, kWidthGroup + 2), s16(b, kWidthGroup + 4), s16(b, kWidthGroup + 6),
                  s16(b, kWidthMargin)};
  SideGroup length{s16(b, kLengthGroup), s16(b, kLengthGroup + 2), s16(b, kLengthGroup + 4),
                   s16(b, kLengthGroup + 6), s16(b, kLengthMargin)};
  // A continuous paper (zeros in the length group) takes the table's default
  // length; the printable part follows from the margins.
  if (length.dots == 0) length.dots = table.defaultLengthDots;
  if (length.tenths == 0) length.tenths = table.defaultLengthTenths;
  if (length.printableDots == 0) length.printableDots = length.dots - 2 * length.marginDots;
  // Worked example: dots 0 becomes 1218; with margin 24, printable is 1218 - 48 = 1170; tenths are
  // 1170 * 254 / 203 = 1463 after integer division.
  if (length.printableTenths == 0) length.printableTenths = length.printableDots * 254 / table.yResolution;

  // The defaults are filled in before the swap, so for a rotated continuous paper the default
  // length becomes the across side.
  const bool rotated = (b[kFlags] & kRecordRotated) != 0;
  const SideGroup& across = rotated ? length : width;
  const SideGroup& along = rotated ? width : length;

  PaperSummary s;
  s.acrossDots = across.dots;
  s.alongDots = along.dots;
  s.acrossTenths = across.tenths;
  s.alongTenths = along.tenths;
  s.acrossMarginDots = across.marginDots;
  s.alongMarginDots = along.marginDots;
  s.acrossPrintableDots = across.printableDots;
  s.alongPrintableDots = along.printableDots;
  s.acrossPrintableTenths = across.printableTenths;
  s.alongPrintableTenths = along.printableTenths;
  s.name1 = ansiName(name16(b, kName1), codePage, kNameBytes);
  s.name2 = ansiName(name16(b, kName2), codePage, kNameBytes);

  const std::uint16_t kind = loadU16(b, kMediaKind);
  // Kind 139 sets both flags, giving 0x50.
  if (kind == 8 || kind == 11 || kind == 75 || kind == 139) s.flags |= kSummaryTapeFlag;
  if (kind == 138 || kind == 139) s.flags |= kSummaryGroupAFlag;
  // Read unsigned, unlike the other fields.
  s.leftOffset = loadU16(b, kLeftOffset);
  s.code = s16(b, kCode);
  // The byte holds labels minus one. At 0 the paper reports its own code; at 1 it reports the code
  // at offset 236 with 2 labels per page.
  const int labelsMinusOne = b[kLabelsMinusOne];
  s.codeToReport = labelsMinusOne != 0 ? s16(b, kSingleLabelCode) : s.code;
  s.labelsPerPage = labelsMinusOne + 1;
  return s;
}

PositionRecord positionOf(std::span<const std::uint8_t, kCapabilityRecordSize> record) {
  const std::span<const std::uint8_t> b = record;
  PositionRecord p;
  const bool seeRecord = (b[kFlags] & kRecordSeePosition) != 0;
  if (seeRecord) p.flags |= kPositionSeeRecord;
  bool clipped = false;
  for (std::size_t i = 0; i < 4; ++i) {
    p.clip[i] = s16(b, kClip + 2 * i);
    clipped = clipped || p.clip[i] != 0;
  }
  // kPositionClippedSeeRecord is set only when the record is both clipped and flagged. Record flag
  // 0x08 with clip {3,4,5,6} gives 0x1600.
  if (clipped) {
    p.flags |= kPositionClipped;
    if (seeRecord) p.flags |= kPositionClippedSeeRecord;
  }
  return p;
}

std::optional<PaperGroups> buildPaperGroups(const TableValues& table, std::span<const std::uint8_t> records,
                                            std::uint32_t count, unsigned codePage, std::string* error) {
  // The size must be exact: 3 records need 756 bytes, and 755 or 757 are refused. A count of 0
  // with an empty span gives three empty groups.
  if (records.size() != static_cast<std::size_t>(count) * kCapabilityRecordSize) {
    if (error)
      *error = "paper records: " + std::to_string(records.size()) + " bytes for " + std::to_string(count) +
               " records of " + std::to_string(kCapabilityRecordSize) + " bytes";
    return std::nullopt;
  }
  // On bad_alloc the partly built groups are destroyed during unwinding, so no partial result is
  // returned.
  try {
    PaperGroups groups;
    groups.table = table;
    for (std::uint32_t i = 0; i < count; ++i) {
      // Always in range, since the size check above ties the span to count records.
      const auto record = records.subspan(i * kCapabilityRecordSize).first<kCapabilityRecordSize>();
      PaperGroup& group = [&]() -> PaperGroup& {
        switch (groupOf(loadU16(record, kMediaKind))) {
          case GroupId::A: return groups.a;
          case GroupId::B: return groups.b;
          default: return groups.c;
        }
      }();
      // Papers and positions are appended together so that they keep the same index.
      group.papers.push_back(summarise(record, table, codePage));
      group.positions.push_back(positionOf(record));
    }
    return groups;
  } catch (const std::bad_alloc&) {
    if (error) *error = "out of memory while building the paper groups";
    return std::nullopt;
  }
}

}  // namespace tessel::devcaps

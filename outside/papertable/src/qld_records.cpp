/*
 * Builds the fixed-size byte records of a paper table from a PaperRecord and header values: the
 * header, a capability record and an adjusted record, and a media blob. The capability and
 * adjusted records share their first fields through putCommon. The media blob packs a printer
 * paper definition behind a one-byte marker. Several media values come from the paper's text
 * entries, parsed with parseProfileInt. Every buffer starts zeroed, so fields that are not
 * written, and text terminators, stay zero.
 */
#include "papertable/qld_records.h"

#include <algorithm>

#include "common/byte_writer.h"
#include "platform/ini_file.h"

namespace tessel::papertable {
namespace {

using sizetool::PaperRecord;
using sizetool::PaperText;

// Stores only the low 16 bits of v, so out-of-range values wrap; for example, 70000 is stored as
// 4464.
template <std::size_t N>
void putI16(std::array<std::uint8_t, N>& b, std::size_t at, std::int64_t v) {
  storeU16(b, at, static_cast<std::uint16_t>(v));
}
template <std::size_t N>
void putU32(std::array<std::uint8_t, N>& b, std::size_t at, std::uint32_t v) {
  storeU32(b, at, v);
}
// UTF-16 text in a field of `units` code units, terminator included.
template <std::size_t N>
void putWide(std::array<std::uint8_t, N>& b, std::size_t at, std::u16string_view s, std::size_t units) {
  // At most units - 1 code units are written, so the last unit keeps its zero as a terminator. For
  // example, a 40-unit name in a 32-unit field keeps 31 units.
  const std::size_t n = std::min(s.size(), units - 1);
  for (std::size_t i = 0; i < n; ++i) storeU16(b, at + 2 * i, static_cast<std::uint16_t>(s[i]));
}
// Narrow text, blank padded.
template <std::size_t N>
void putPadded(std::array<std::uint8_t, N>& b, std::size_t at, std::string_view s, std::size_t width) {
  // Text longer than width is cut with no terminator; for example, "A4" in a width of 8 becomes
  // "A4" followed by six blanks.
  for (std::size_t i = 0; i < width; ++i) b[at + i] = i < s.size() ? static_cast<std::uint8_t>(s[i]) : ' ';
}

std::int64_t number(const PaperRecord& p, PaperText t) { return platform::parseProfileInt(p.text(t)); }

// The fields that kinds 1 and 5 share (0 to 235).
template <std::size_t N>
void putCommon(std::array<std::uint8_t, N>& b, const PaperRecord& p) {
  // Both name fields and both size-text fields are UTF-16, and every numeric field that follows is
  // 16 bits wide.
  putWide(b, paper::kNameMm, p.szPaperName_mm, sizetool::kNameUnits);
  putWide(b, paper::kNameInch, p.szPaperName_inch, sizetool::kNameUnits);
  putWide(b, paper::kWidthText, p.szPaperWidthString_inch, sizetool::kSizeTextUnits);
  putWide(b, paper::kLengthText, p.szPaperLengthString_inch, sizetool::kSizeTextUnits);
  putI16(b, paper::kMediaKind, p.nType);
  putI16(b, paper::kCode, p.nPaperSize);
  putI16(b, paper::kWidth, p.nPaperWidth);
  putI16(b, paper::kPrintableWidth, p.nImageAreaWidth);
  putI16(b, paper::kWidthDots, p.nPaperWidthRes);
  putI16(b, paper::kPrintableWidthDots, p.nImageAreaWidthRes);
  putI16(b, paper::kLength, p.nPaperLength);
  putI16(b, paper::kPrintableLength, p.nImageAreaLength);
  putI16(b, paper::kLengthDots, p.nPaperLengthRes);
  putI16(b, paper::kPrintableLengthDots, p.nImageAreaLengthRes);
  putI16(b, paper::kMarginX, p.nPhysicalOffsetX);
  putI16(b, paper::kMarginY, p.nPhysicalOffsetY);
  putI16(b, paper::kPinOffsetLeft, p.wPinOffsetLeft);
  putI16(b, paper::kPinOffsetRight, p.wPinOffsetRight);
  putI16(b, paper::kMaxFeed, p.nMaxFeed);
  putI16(b, paper::kMaxLength, p.nMaxLength);
  putI16(b, paper::kMinLength, p.nMinLength);
  putI16(b, paper::kSplit, p.wSplit);
  putI16(b, paper::kClipLeft, p.nClipInfoLeft);
  putI16(b, paper::kClipTop, p.nClipInfoTop);
  putI16(b, paper::kClipRight, p.nClipInfoRight);
  putI16(b, paper::kClipBottom, p.nClipInfoBottom);
}

std::uint8_t mediaType(std::int16_t nType) {
  // Only the low byte survives the cast, and bits 6 and 7 are cleared; for example, an nType of
  // 0x00C5 gives 0x05.
  return static_cast<std::uint8_t>(static_cast<std::uint16_t>(nType) & 0xFF3F);
}

}  // namespace

// The caller supplies paperCount separately from h. decodeQld rejects a table unless this count
// equals the number of records stored after the header.
QldHeaderBytes buildQldHeader(const HeaderValues& h, std::uint16_t paperCount, std::uint16_t presetCount) {
  QldHeaderBytes b{};
  b[header::kKind] = static_cast<std::uint8_t>(h.kind);
  b[header::kKind2] = static_cast<std::uint8_t>(h.kind2);
  putWide(b, header::kDeviceName, h.deviceName, 32);
  b[header::kModelCode] = h.modelCode;
  b[header::kSeriesCode] = h.seriesCode;
  putU32(b, header::kDeviceAbility01, h.deviceAbility01);
  putU32(b, header::kDeviceAbility02, h.deviceAbility02);
  putI16(b, header::kHeadPins, h.headPins);
  putI16(b, header::kMinCopies, h.minCopies);
  putI16(b, header::kMaxCopies, h.maxCopies);
  putI16(b, header::kMinCutEvery, h.minCutEvery);
  putI16(b, header::kMaxCutEvery, h.maxCutEvery);
  putI16(b, header::kPaperCount, paperCount);
  putI16(b, header::kPresetCount, presetCount);
  putI16(b, header::kDefaultPaper, h.defaultPaper);
  putI16(b, header::kDefaultLength, h.defaultLength);
  putI16(b, header::kDefaultLengthDots, h.defaultLengthDots);
  putI16(b, header::kResolutionCount, h.resolutionCount);
  putI16(b, header::kXResolution, h.xResolution);
  putI16(b, header::kYResolution, h.yResolution);
  return b;
}

// The flags byte keeps only the low 8 bits of dwPaperAbility02, while the adjusted record stores
// all 32 bits.
CapabilityRecord buildCapabilityRecord(const PaperRecord& p, std::int16_t singleLabel) {
  CapabilityRecord b{};
  putCommon(b, p);
  putI16(b, capability::kSingleLabelCode, singleLabel);
  putI16(b, capability::kVirtualOffsetX, p.nVirtualOffsetX);
  putI16(b, capability::kVirtualOffsetY, p.nVirtualOffsetY);
  putI16(b, capability::kLabelPitch, p.lblPitchDot);
  b[capability::kFlags] = static_cast<std::uint8_t>(p.dwPaperAbility02);
  b[capability::kEnergyRank] = p.byEnergyRank;
  putI16(b, capability::kMarkSkip, p.markNoChkValu);
  putU32(b, capability::kAbility01, p.dwPaperAbility01);
  return b;
}

// The origin byte decides what goes into a paper data file: buildPaperData keeps only records
// whose origin is kOriginSource.
AdjustedRecord buildAdjustedRecord(const PaperRecord& p, std::int16_t singleLabel, std::uint8_t origin) {
  AdjustedRecord b{};
  putCommon(b, p);
  putI16(b, adjusted::kVirtualOffsetX, p.nVirtualOffsetX);
  putI16(b, adjusted::kVirtualOffsetY, p.nVirtualOffsetY);
  putI16(b, adjusted::kSingleLabelCode, singleLabel);
  putI16(b, adjusted::kLabelPitch, p.lblPitchDot);
  putI16(b, adjusted::kMarkSkip, p.markNoChkValu);
  b[adjusted::kEnergyRank] = p.byEnergyRank;
  b[adjusted::kOrigin] = origin;
  putU32(b, adjusted::kFlags, p.dwPaperAbility02);
  putU32(b, adjusted::kAbility01, p.dwPaperAbility01);
  putI16(b, adjusted::kMarkDistance, p.markDistance);
  putI16(b, adjusted::kMarkWidth, p.markWidth);
  return b;
}

// Fills a printer paper definition and then prefixes it with the usable marker. When the rotated
// flag is set, the width and length groups swap, so each field describes the paper as it runs past
// the head.
MediaBlob buildMediaBlob(const PaperRecord& p) {
  std::array<std::uint8_t, kPrinterPaperSize> r{};
  const bool rotated = (p.dwPaperAbility02 & kFlagRotated) != 0;
  // Across the head: the width group, or the length group of a rotated paper.
  const std::int16_t acrossPrintable = rotated ? p.nImageAreaLengthRes : p.nImageAreaWidthRes;
  const std::int16_t alongDots = rotated ? p.nPaperWidthRes : p.nPaperLengthRes;
  const std::int16_t alongTenths = rotated ? p.nPaperWidth : p.nPaperLength;
  const std::int16_t alongMargin = rotated ? p.nPhysicalOffsetX : p.nPhysicalOffsetY;

  r[media::kFormat] = media::kFormatValue;
  r[media::kMediaType] = mediaType(p.nType);
  putI16(r, media::kWidthMm, number(p, PaperText::RollWidMm));
  r[media::kHeadDivide] = static_cast<std::uint8_t>(number(p, PaperText::HeadDivide));
  r[media::kSensor] = static_cast<std::uint8_t>(number(p, PaperText::SensorID));
  // Divides by 10 with halves rounded up and clamps the result to one byte. For example, 1005
  // becomes 101, 3000 becomes 255, and -20 becomes 0.
  r[media::kLengthMm] = static_cast<std::uint8_t>(std::clamp((alongTenths + 5) / 10, 0, 255));
  // The same value is written to both the printable band and the printable width fields.
  putI16(r, media::kPrintableBand, acrossPrintable);
  putI16(r, media::kPrintableWidth, acrossPrintable);
  putI16(r, media::kLeftOffset, p.wPinOffsetRight);
  putI16(r, media::kLengthDots, alongDots);
  putI16(r, media::kPitchDots, p.lblPitchDot);
  putI16(r, media::kMarkSkip, p.markNoChkValu);
  r[media::kEnergyRank] = p.byEnergyRank;
  putI16(r, media::kPaperId, p.nPaperSize);
  putI16(r, media::kFeedMargin, alongMargin);
  putI16(r, media::kDieStart, number(p, PaperText::DieStartPlus));
  putI16(r, media::kDieStartRev, number(p, PaperText::DieStartRevPlus));
  putI16(r, media::kDieStartFwd, number(p, PaperText::DieStartFwdPlus));
  putI16(r, media::kAfterFeed, number(p, PaperText::AfterFeedPlus));
  const PaperText blocks[] = {PaperText::PresetBlkPos1_1, PaperText::PresetBlkPos2_1, PaperText::PresetBlkPos2_2,
                              PaperText::PresetBlkPos3_1, PaperText::PresetBlkPos3_2, PaperText::PresetBlkPos3_3};
  // The six preset block entries are stored as consecutive 16-bit fields starting at
  // kPresetBlocks.
  for (std::size_t i = 0; i < 6; ++i) putI16(r, media::kPresetBlocks + 2 * i, number(p, blocks[i]));
  putI16(r, media::kMediaAttributes, number(p, PaperText::MediaAtrInfo));
  putI16(r, media::kMarkDistance, p.markDistance);
  putI16(r, media::kMarkWidth, p.markWidth);
  // A wSplit of 0 gives one label per page, and the result is capped at 255.
  r[media::kLabelsPerPage] = static_cast<std::uint8_t>(std::min<int>(p.wSplit + 1, 255));
  r[media::kFlags] = static_cast<std::uint8_t>(p.dwPaperAbility02);
  putPadded(r, media::kSizeMm, p.text(PaperText::SizeMM), media::kTextWidth);
  putPadded(r, media::kSizeIn, p.text(PaperText::SizeIN), media::kTextWidth);
  // reserved_12_ as its twelve byte values (validated by the compiler).
  const std::string& items = p.text(PaperText::Reserved12);
  std::size_t pos = 0;
  // Parses up to twelve comma-separated numbers, each truncated to a byte. For example, "1,2,3"
  // fills three bytes and leaves the remaining nine zero. The loop stops at the first position
  // with no further comma.
  for (std::size_t i = 0; i < 12 && pos <= items.size(); ++i) {
    r[media::kReserved12 + i] = static_cast<std::uint8_t>(platform::parseProfileInt(items.substr(pos)));
    const std::size_t comma = items.find(',', pos);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }

  MediaBlob blob{};
  // Byte 0 marks the blob as usable and the definition follows from byte 1; buildPaperData skips
  // blobs whose first byte is zero.
  blob[0] = kBlobUsable;
  std::copy(r.begin(), r.end(), blob.begin() + 1);
  return blob;
}

}  // namespace tessel::papertable

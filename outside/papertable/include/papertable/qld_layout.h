// Field offsets of the records that the paper table library delivers and of
// the printer paper record. All numbers are little-endian; names note the
// source key each field comes from (docs/paper-tables.md has the full map).
#pragma once

#include <cstddef>
#include <cstdint>

#include "contracts/qld_table.h"

namespace tessel::papertable {

using qld::kCapabilityRecordSize;  // 252, kind 1
using qld::kHeaderSize;            // 118
using qld::kMediaBlobSize;         // 127, kind 6
using qld::kPaperRecordSize;       // 272, kind 5

// QldHeader (118 bytes).
namespace header {
inline constexpr std::size_t kKind = 0;                 // u8 table kind character ('0'..'3')
inline constexpr std::size_t kKind2 = 1;                // u8 second kind character
inline constexpr std::size_t kDeviceName = 2;           // 32 UTF-16 units, dmDeviceName
inline constexpr std::size_t kModelCode = 66;           // u8 byModelCode
inline constexpr std::size_t kSeriesCode = 67;          // u8 bySeriesCode
inline constexpr std::size_t kDeviceAbility01 = 68;     // u32
inline constexpr std::size_t kDeviceAbility02 = 72;     // u32
inline constexpr std::size_t kHeadPins = 76;            // u16 dwHeadPinNum
inline constexpr std::size_t kMinCopies = 78;           // u16
inline constexpr std::size_t kMaxCopies = 80;           // u16
inline constexpr std::size_t kMinCutEvery = 82;         // u16
inline constexpr std::size_t kMaxCutEvery = 84;         // u16
inline constexpr std::size_t kPaperCount = 86;          // u16 records of each kind
inline constexpr std::size_t kPresetCount = 88;         // u16 of which merged from the preset file
inline constexpr std::size_t kDefaultPaper = 90;        // u16 nDefaultPaperSize
inline constexpr std::size_t kDefaultLength = 92;       // u16 nDefaultPaperLength, tenths of mm
inline constexpr std::size_t kDefaultLengthDots = 94;   // u16 nDefaultPaperLengthRes
inline constexpr std::size_t kResolutionCount = 96;     // u16 wResolutionNum
inline constexpr std::size_t kXResolution = 98;         // u16 first value of wResolutions
inline constexpr std::size_t kYResolution = 100;        // u16 second value of wResolutions
// 102..117 zero
}  // namespace header

// Offsets shared by the kind-1 and kind-5 paper records.
namespace paper {
inline constexpr std::size_t kNameMm = 0;               // 32 UTF-16 units
inline constexpr std::size_t kNameInch = 64;            // 32 UTF-16 units
inline constexpr std::size_t kWidthText = 128;          // 16 UTF-16 units
inline constexpr std::size_t kLengthText = 160;         // 16 UTF-16 units
inline constexpr std::size_t kMediaKind = 192;          // i16 nType
inline constexpr std::size_t kCode = 194;               // i16 nPaperSize
inline constexpr std::size_t kWidth = 196;              // i16 nPaperWidth
inline constexpr std::size_t kPrintableWidth = 198;     // i16 nImageAreaWidth
inline constexpr std::size_t kWidthDots = 200;          // i16 nPaperWidthRes
inline constexpr std::size_t kPrintableWidthDots = 202; // i16 nImageAreaWidthRes
inline constexpr std::size_t kLength = 204;             // i16 nPaperLength
inline constexpr std::size_t kPrintableLength = 206;    // i16 nImageAreaLength
inline constexpr std::size_t kLengthDots = 208;         // i16 nPaperLengthRes
inline constexpr std::size_t kPrintableLengthDots = 210;// i16 nImageAreaLengthRes
inline constexpr std::size_t kMarginX = 212;            // i16 nPhysicalOffsetX
inline constexpr std::size_t kMarginY = 214;            // i16 nPhysicalOffsetY
inline constexpr std::size_t kPinOffsetLeft = 216;      // u16 wPinOffsetLeft
inline constexpr std::size_t kPinOffsetRight = 218;     // u16 wPinOffsetRight (left offset)
inline constexpr std::size_t kMaxFeed = 220;            // i16
inline constexpr std::size_t kMaxLength = 222;          // i16
inline constexpr std::size_t kMinLength = 224;          // i16
inline constexpr std::size_t kSplit = 226;              // u16 wSplit (labels per page - 1)
inline constexpr std::size_t kClipLeft = 228;           // i16 nClipInfoLeft
inline constexpr std::size_t kClipTop = 230;            // i16 nClipInfoTop
inline constexpr std::size_t kClipRight = 232;          // i16 nClipInfoRight
inline constexpr std::size_t kClipBottom = 234;         // i16 nClipInfoBottom
}  // namespace paper

// Kind 1 (252 bytes): the shared part, then:
namespace capability {
inline constexpr std::size_t kSingleLabelCode = 236;    // i16 first number of nCompatiblePaperSizes
inline constexpr std::size_t kVirtualOffsetX = 238;     // i16
inline constexpr std::size_t kVirtualOffsetY = 240;     // i16
inline constexpr std::size_t kLabelPitch = 242;         // u16 lblPitchDot
inline constexpr std::size_t kFlags = 244;              // u8 low byte of dwPaperAbility02
inline constexpr std::size_t kEnergyRank = 245;         // u8 byEnergyRank
inline constexpr std::size_t kMarkSkip = 246;           // u16 markNoChkValu
inline constexpr std::size_t kAbility01 = 248;          // u32 dwPaperAbility01
}  // namespace capability

// Kind 5 (272 bytes): the shared part, then:
namespace adjusted {
inline constexpr std::size_t kVirtualOffsetX = 236;     // i16 across adjustment, dots
inline constexpr std::size_t kVirtualOffsetY = 238;     // i16 along adjustment, dots
inline constexpr std::size_t kSingleLabelCode = 240;    // i16 first number of nCompatiblePaperSizes
inline constexpr std::size_t kLabelPitch = 242;         // u16 lblPitchDot
inline constexpr std::size_t kMarkSkip = 244;           // u16 markNoChkValu
inline constexpr std::size_t kEnergyRank = 246;         // u8 byEnergyRank
inline constexpr std::size_t kOrigin = 247;             // u8 0 compiled source, 1 merged preset
inline constexpr std::size_t kFlags = 248;              // u32 dwPaperAbility02
inline constexpr std::size_t kAbility01 = 252;          // u32 dwPaperAbility01
inline constexpr std::size_t kMarkDistance = 256;       // i16 dots
inline constexpr std::size_t kMarkWidth = 258;          // i16 dots
// 260..271 zero
inline constexpr std::uint8_t kOriginSource = 0;
inline constexpr std::uint8_t kOriginPreset = 1;
}  // namespace adjusted

// Record flags (dwPaperAbility02).
inline constexpr std::uint32_t kFlagRotated = 0x2;
inline constexpr std::uint32_t kFlagRoundUp = 0x100;
inline constexpr std::uint32_t kFlagRoundDown = 0x200;

// The printer paper record (126 bytes). A kind-6 media blob is one lead byte
// (1: usable) followed by this record; the printer paper data file carries
// the same 127 bytes per paper.
inline constexpr std::size_t kPrinterPaperSize = 126;
inline constexpr std::uint8_t kBlobUsable = 1;
namespace media {  // offsets inside the 126-byte record; add 1 inside a blob
inline constexpr std::size_t kFormat = 0;               // u8 2
inline constexpr std::size_t kMediaType = 1;            // u8 0x0A continuous, 0x0B die-cut, 0x0C marks
inline constexpr std::size_t kWidthMm = 2;              // u16 byRollWidMm
inline constexpr std::size_t kHeadDivide = 4;           // u8 byHeadDivide
inline constexpr std::size_t kSensor = 5;               // u8 nSensorID
inline constexpr std::size_t kLengthMm = 6;             // u8 (nPaperLength + 5) / 10, capped at 255; 0 continuous
inline constexpr std::size_t kPrintableBand = 7;        // u16 printable dots across the media
inline constexpr std::size_t kPrintableWidth = 9;       // u16 printable dots across, for the left margin
inline constexpr std::size_t kLeftOffset = 11;          // u16 wPinOffsetRight
inline constexpr std::size_t kLengthDots = 13;          // u16 label length along the feed, dots
inline constexpr std::size_t kPitchDots = 15;           // u16 lblPitchDot
inline constexpr std::size_t kMarkSkip = 17;            // u16 markNoChkValu
inline constexpr std::size_t kEnergyRank = 19;          // u8 byEnergyRank
inline constexpr std::size_t kPaperId = 20;             // u16 nPaperSize (= wTmfMediaID)
inline constexpr std::size_t kFeedMargin = 22;          // u16 margin along the feed, dots
inline constexpr std::size_t kDieStart = 24;            // i16 nDieStartPlus
inline constexpr std::size_t kDieStartRev = 26;         // i16 nDieStartRevPlus
inline constexpr std::size_t kDieStartFwd = 28;         // i16 wDieStartFwdPlus
inline constexpr std::size_t kAfterFeed = 30;           // i16 nAfterFeedPlus
inline constexpr std::size_t kPresetBlocks = 32;        // 6 x u16 PresetBlkPos1_1 .. PresetBlkPos3_3
inline constexpr std::size_t kMediaAttributes = 44;     // u16 MediaAtrInfo
inline constexpr std::size_t kMarkDistance = 46;        // i16 dots
inline constexpr std::size_t kMarkWidth = 48;           // u16 dots
inline constexpr std::size_t kLabelsPerPage = 50;       // u8 wSplit + 1
inline constexpr std::size_t kFlags = 51;               // u8 low byte of dwPaperAbility02
// 52..75 zero
inline constexpr std::size_t kSizeMm = 76;              // 16 bytes szSizeMM, blank padded
inline constexpr std::size_t kSizeIn = 92;              // 16 bytes szSizeIN, blank padded
inline constexpr std::size_t kTextWidth = 16;
inline constexpr std::size_t kReserved12 = 108;         // 12 bytes, the items of reserved_12_
// 120..125 zero
inline constexpr std::uint8_t kFormatValue = 2;
}  // namespace media

static_assert(media::kReserved12 + 12 <= kPrinterPaperSize);
static_assert(1 + media::kPaperId == qld::kMediaBlobPaperCode, "blob paper code at 21");
static_assert(header::kDefaultPaper == qld::kHeaderDefaultPaper && header::kYResolution == qld::kHeaderYResolution);

}  // namespace tessel::papertable

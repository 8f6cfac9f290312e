// The records that the paper table library delivers to the driver: the
// 118-byte table header and the 272-byte paper record (record kind 5). Only
// the fields that the driver reads are named.
#pragma once

#include <cstdint>
#include <string>

#include "contracts/qld_table.h"
#include "driver/settings/fixed_record.h"

namespace tessel::driver {

class QldHeader : public FixedRecord<qld::kHeaderSize> {
 public:
  using FixedRecord::FixedRecord;
  QldHeader() = default;

  // Table kind characters '0' to '3'; 255 marks a table the driver rejects.
  std::uint8_t kind() const { return u8<qld::kHeaderKind>(); }
  void setKind(std::uint8_t v) { setU8<qld::kHeaderKind>(v); }
  std::uint8_t kind2() const { return u8<qld::kHeaderKind2>(); }
  std::u16string deviceName() const { return text16<qld::kHeaderDeviceName, 32>(); }
  void setDeviceName(std::u16string_view v) { setText16<qld::kHeaderDeviceName, 32>(v); }
  std::int16_t defaultPaperCode() const { return i16<qld::kHeaderDefaultPaper>(); }
  void setDefaultPaperCode(std::int16_t v) { setU16<qld::kHeaderDefaultPaper>(static_cast<std::uint16_t>(v)); }
  std::int16_t defaultLengthTenths() const { return i16<qld::kHeaderDefaultLengthTenths>(); }
  void setDefaultLengthTenths(std::int16_t v) {
    setU16<qld::kHeaderDefaultLengthTenths>(static_cast<std::uint16_t>(v));
  }
  std::int16_t defaultLengthDots() const { return i16<qld::kHeaderDefaultLengthDots>(); }
  void setDefaultLengthDots(std::int16_t v) { setU16<qld::kHeaderDefaultLengthDots>(static_cast<std::uint16_t>(v)); }
  std::int16_t xResolution() const { return i16<qld::kHeaderXResolution>(); }
  void setXResolution(std::int16_t v) { setU16<qld::kHeaderXResolution>(static_cast<std::uint16_t>(v)); }
  std::int16_t yResolution() const { return i16<qld::kHeaderYResolution>(); }
  void setYResolution(std::int16_t v) { setU16<qld::kHeaderYResolution>(static_cast<std::uint16_t>(v)); }
};
static_assert(sizeof(QldHeader) == 118);

// Record flags (offset 248).
enum : std::uint32_t {
  kPaperRotated = 0x2,         // the paper lies rotated
  kPaperWidthRoundUp = 0x100,  // round the width up to whole millimetres
  kPaperWidthRoundDown = 0x200,
};

// Media kinds (offset 192, compared after masking with kMediaKindMask).
inline constexpr std::uint16_t kMediaKindMask = 0xFF3F;
inline constexpr std::uint16_t kMediaKindContinuous = 0x0A;
inline constexpr std::uint16_t kMediaKindDieCut = 0x0B;

// A paper record with its position adjustments. Lengths are tenths of a
// millimetre unless named dots; "across" is along the head, "along" the feed.
class QldPaperRecord : public FixedRecord<qld::kPaperRecordSize> {
 public:
  using FixedRecord::FixedRecord;
  QldPaperRecord() = default;

  std::u16string nameMm() const { return text16<0, 32>(); }
  void setNameMm(std::u16string_view v) { setText16<0, 32>(v); }
  std::u16string nameInch() const { return text16<64, 32>(); }
  void setNameInch(std::u16string_view v) { setText16<64, 32>(v); }
  std::uint16_t mediaKind() const { return u16<192>(); }
  void setMediaKind(std::uint16_t v) { setU16<192>(v); }
  std::int16_t code() const { return i16<194>(); }
  void setCode(std::int16_t v) { setU16<194>(static_cast<std::uint16_t>(v)); }
  std::int16_t width() const { return i16<196>(); }
  void setWidth(std::int16_t v) { setU16<196>(static_cast<std::uint16_t>(v)); }
  std::int16_t printableWidth() const { return i16<198>(); }
  void setPrintableWidth(std::int16_t v) { setU16<198>(static_cast<std::uint16_t>(v)); }
  std::int16_t widthDots() const { return i16<200>(); }
  void setWidthDots(std::int16_t v) { setU16<200>(static_cast<std::uint16_t>(v)); }
  std::int16_t printableWidthDots() const { return i16<202>(); }
  void setPrintableWidthDots(std::int16_t v) { setU16<202>(static_cast<std::uint16_t>(v)); }
  std::int16_t length() const { return i16<204>(); }
  void setLength(std::int16_t v) { setU16<204>(static_cast<std::uint16_t>(v)); }
  std::int16_t printableLength() const { return i16<206>(); }
  void setPrintableLength(std::int16_t v) { setU16<206>(static_cast<std::uint16_t>(v)); }
  std::int16_t lengthDots() const { return i16<208>(); }  // 0: continuous
  void setLengthDots(std::int16_t v) { setU16<208>(static_cast<std::uint16_t>(v)); }
  std::int16_t printableLengthDots() const { return i16<210>(); }
  void setPrintableLengthDots(std::int16_t v) { setU16<210>(static_cast<std::uint16_t>(v)); }
  // Blank head dots beyond the printable width: the room for a shift.
  std::int16_t shiftRoom() const { return i16<216>(); }
  void setShiftRoom(std::int16_t v) { setU16<216>(static_cast<std::uint16_t>(v)); }
  // Blank head dots from dot 0 to the printable width.
  std::uint16_t leftOffset() const { return u16<218>(); }
  void setLeftOffset(std::uint16_t v) { setU16<218>(v); }
  std::uint8_t labelsMinusOne() const { return u8<226>(); }
  void setLabelsMinusOne(std::uint8_t v) { setU8<226>(v); }
  std::int16_t acrossAdjustment() const { return i16<236>(); }  // dots
  void setAcrossAdjustment(std::int16_t v) { setU16<236>(static_cast<std::uint16_t>(v)); }
  std::int16_t alongAdjustment() const { return i16<238>(); }  // dots
  void setAlongAdjustment(std::int16_t v) { setU16<238>(static_cast<std::uint16_t>(v)); }
  std::int16_t singleLabelCode() const { return i16<240>(); }
  void setSingleLabelCode(std::int16_t v) { setU16<240>(static_cast<std::uint16_t>(v)); }
  std::uint32_t flags() const { return u32<248>(); }
  void setFlags(std::uint32_t v) { setU32<248>(v); }
};
static_assert(sizeof(QldPaperRecord) == 272);

}  // namespace tessel::driver

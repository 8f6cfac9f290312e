// One paper the driver can print on, derived from a paper table record when
// the table is loaded. Every later step (geometry, surface, page header,
// rendering) indexes the entry array; the array ends with an entry whose
// bytes are all 0xFF, so that its number and code read -1.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "driver/settings/fixed_record.h"
#include "driver/settings/qld_records.h"

namespace tessel::driver {

inline constexpr std::size_t kPaperEntrySize = 320;
inline constexpr std::size_t kPaperEntryRecordOffset = 46;

class PaperEntry : public FixedRecord<kPaperEntrySize> {
 public:
  using FixedRecord::FixedRecord;
  PaperEntry() = default;

  // The end marker of an entry array.
  static PaperEntry endMarker() {
    PaperEntry e;
    for (auto& b : e.bytes()) b = 0xFF;
    return e;
  }
  bool isEndMarker() const { return code() == -1; }

  std::int16_t number() const { return i16<0>(); }  // 0-based
  void setNumber(std::int16_t v) { setU16<0>(static_cast<std::uint16_t>(v)); }
  std::uint8_t mediaClass() const { return u8<2>(); }
  void setMediaClass(std::uint8_t v) { setU8<2>(v); }
  std::uint8_t mediaSubclass() const { return u8<3>(); }
  void setMediaSubclass(std::uint8_t v) { setU8<3>(v); }
  std::int16_t code() const { return i16<4>(); }
  void setCode(std::int16_t v) { setU16<4>(static_cast<std::uint16_t>(v)); }

  // Across the head (tenths of a millimetre, dots), then along the feed;
  // a rotated paper holds its length group here and its width group below.
  std::int16_t width() const { return i16<6>(); }
  std::int16_t printableWidth() const { return i16<8>(); }
  std::int16_t widthDots() const { return i16<10>(); }
  std::int16_t printableWidthDots() const { return i16<12>(); }
  std::int16_t length() const { return i16<14>(); }
  std::int16_t printableLength() const { return i16<16>(); }
  std::int16_t lengthDots() const { return i16<18>(); }  // nonzero for fixed-length paper
  std::int16_t printableLengthDots() const { return i16<20>(); }
  bool isContinuous() const { return lengthDots() == 0; }
  // Raw access to the eight size values (index 0 = width ... 7 = printable length dots).
  std::int16_t sizeValue(int i) const { return static_cast<std::int16_t>(u16At(6 + 2 * static_cast<std::size_t>(i))); }
  void setSizeValue(int i, std::int16_t v) { setU16At(6 + 2 * static_cast<std::size_t>(i), static_cast<std::uint16_t>(v)); }

  std::int32_t acrossMargin() const { return i32<24>(); }  // width dots - printable width dots
  void setAcrossMargin(std::int32_t v) { setU32<24>(static_cast<std::uint32_t>(v)); }
  std::int32_t leftOffset() const { return i32<28>(); }  // dots
  void setLeftOffset(std::int32_t v) { setU32<28>(static_cast<std::uint32_t>(v)); }
  std::uint8_t labelsMinusOne() const { return u8<32>(); }
  void setLabelsMinusOne(std::uint8_t v) { setU8<32>(v); }
  int labelsPerPage() const { return labelsMinusOne() + 1; }
  std::int16_t paperOrientation() const { return i16<44>(); }  // 1, or 2 for a rotated paper
  void setPaperOrientation(std::int16_t v) { setU16<44>(static_cast<std::uint16_t>(v)); }

  // The (adjusted) paper record the entry was made from.
  QldPaperRecord record() const {
    return QldPaperRecord(bytes().subspan<kPaperEntryRecordOffset, qld::kPaperRecordSize>());
  }
  void setRecord(const QldPaperRecord& r) {
    auto dst = bytes().subspan<kPaperEntryRecordOffset, qld::kPaperRecordSize>();
    std::copy(r.bytes().begin(), r.bytes().end(), dst.begin());
  }
  std::int16_t acrossAdjustment() const { return i16<282>(); }  // negative: shift at render time
  std::int16_t alongAdjustment() const { return i16<284>(); }
  std::int16_t singleLabelCode() const { return i16<286>(); }
};
static_assert(sizeof(PaperEntry) == kPaperEntrySize);
static_assert(kPaperEntryRecordOffset + qld::kPaperRecordSize <= kPaperEntrySize);

// The entries of one paper table, the end marker included.
using PaperEntries = std::vector<PaperEntry>;

}  // namespace tessel::driver

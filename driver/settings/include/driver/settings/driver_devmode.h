// The driver's device mode: the print system's wide-character device mode
// (220 public bytes) followed by 272 private bytes, the first 30 of which are
// the media request block that applications may fill to ask for media
// directly, and the rest the driver's own settings. Every job of the driver is
// governed by one of these records.
//
// "Private N" is the byte at offset N of the private part (record offset
// 220 + N); the accessors below are named after their meaning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/settings/fixed_record.h"

namespace tessel::driver {

// The public part keeps the print system's wide-character layout and the private part follows it
// at once, so kDevModeSize is the whole record that the FixedRecord base holds, and any copy,
// comparison or bytes() call covers all 492 bytes.
inline constexpr std::size_t kDevModePublicSize = 220;
inline constexpr std::size_t kDevModePrivateSize = 272;
inline constexpr std::size_t kDevModeSize = kDevModePublicSize + kDevModePrivateSize;
static_assert(kDevModeSize == 492);
// Device and form names are 32 UTF-16 units, or 64 bytes, each: dmDeviceName spans record offsets
// 0 to 63 and dmFormName spans offsets 102 to 165.
inline constexpr std::size_t kDeviceNameUnits = 32;
// Where any device mode declares its own size: public size and private size.
inline constexpr std::size_t kDmSizeOffset = 68;
// dmDriverExtra, the private size, follows dmSize directly, and both size words end at offset 72;
// a reader needs at least 72 bytes before it can learn how long a record claims to be.
inline constexpr std::size_t kDmDriverExtraOffset = 70;
inline constexpr std::size_t kDmSizeFieldsEnd = 72;
inline constexpr std::size_t kFormNameUnits = 32;

// The public sizes that the print system has used (with dmSpecVersion 0 only
// these are accepted).
inline constexpr std::uint16_t kPublicSize188 = 188;
inline constexpr std::uint16_t kPublicSize212 = 212;

// dmFields bits.
enum : std::uint32_t {
  // A dmFields bit marks a public field as meaningful; tessel-render's requestedDevMode sets
  // kFieldPaperSize, kFieldOrientation or kFieldCopies beside each of those fields that it writes.
  kFieldOrientation = 0x1,
  kFieldPaperSize = 0x2,
  kFieldPaperLength = 0x4,
  kFieldPaperWidth = 0x8,
  kFieldScale = 0x10,
  kFieldCopies = 0x100,
  kFieldPrintQuality = 0x400,
  kFieldColor = 0x800,
  kFieldDuplex = 0x1000,
  kFieldYResolution = 0x2000,
  kFieldTTOption = 0x4000,
  kFieldCollate = 0x8000,
  kFieldFormName = 0x10000,
};
// By the bits above, 0x1650F is orientation, paper size, length and width (0xF), copies (0x100),
// print quality (0x400), Y resolution (0x2000), TrueType option (0x4000) and form name (0x10000);
// scale, colour, duplex and collate are left out.
inline constexpr std::uint32_t kDefaultFields = 0x1650F;

inline constexpr std::int16_t kOrientationPortrait = 1;
inline constexpr std::int16_t kOrientationLandscape = 2;

// Paper codes with a meaning of their own.
inline constexpr int kPaperUserDefined = 256;
// The three user constants agree: user paper n is code 316 + n, so user paper 1 is 317, user paper
// 5 is 321 and user paper 20 is 336; userPaperNumber holds n.
inline constexpr int kPaperFirstUser = 317;  // user paper 1
inline constexpr int kPaperLastUser = 336;   // user paper 20
inline constexpr int kPaperUserBase = 316;   // user paper n is code 316 + n
inline constexpr int kPaperDefault = 366;

// The media request block (private 0 to 29).
inline constexpr std::uint16_t kMediaRequestSize = 30;
// Bits of requestMask (private 2) say which media request fields an application filled in. For
// --labels, tessel-render sets kRequestLabels and kRequestPaperCode and writes both fields.
enum : std::uint16_t {
  kRequestPaperCode = 0x1,
  kRequestLength = 0x2,
  kRequestOptionWord = 0x4,  // also makes paper look-ups use media class 0
  kRequestOptionBits = 0x8,
  kRequestFeedMm = 0x10,
  kRequestLabels = 0x20,
  kRequestFeedDots = 0x40,
  kRequestKept = 0x1000,  // kept, no effect in this driver
};
// Bits of requestOptionBits (private 22); for --mirror, tessel-render ORs kOptionMirror in and
// also sets the mirror byte.
enum : std::uint32_t {
  kOptionMirror = 0x4,
  kOptionTailCut = 0x800,
};
// Tags are four bytes read as text; setTag zero-pads shorter text and drops characters past the
// fourth, so comparing with these needs all four bytes to match.
inline constexpr std::string_view kMediaRequestTag = "HVQL";
inline constexpr std::string_view kPrivateTag = "PRIV";

// Capability flags (private 36).
enum : std::uint32_t {
  // kCapabilityDefault (0x3000) already contains the kCapabilityGraphics bit (0x2000).
  kCapabilityDefault = 0x3000,
  kCapabilityAnsiText = 0xA0,  // set for code pages 1252, 932, 936, 949 and 950
  kCapabilityGraphics = 0x2000,
};

// Only named views over the inherited byte array; a record built from a shorter span is
// zero-padded, so any field it did not reach reads 0.
class DriverDevMode : public FixedRecord<kDevModeSize> {
 public:
  // Record offset of private 0: private N is at kPrivate + N.
  static constexpr std::size_t kPrivate = kDevModePublicSize;

  DriverDevMode() = default;
  using FixedRecord::FixedRecord;

  // The private part by its own offsets ("private N").
  std::uint8_t privateU8(std::size_t n) const { return u8At(kPrivate + n); }
  // These run-time readers are not checked at compile time. An offset past the record reads 0;
  // privateU16(271) would need record bytes 491 and 492, so it returns 0.
  std::uint16_t privateU16(std::size_t n) const { return u16At(kPrivate + n); }
  std::uint32_t privateU32(std::size_t n) const { return u32At(kPrivate + n); }

  // --- public part ---
  std::u16string dmDeviceName() const { return text16<0, kDeviceNameUnits>(); }
  // At most 31 units are written and the rest of the field is zero-filled, so a stored name always
  // ends with a zero unit.
  void setDmDeviceName(std::u16string_view v) { setText16<0, kDeviceNameUnits>(v); }
  std::uint16_t dmSpecVersion() const { return u16<64>(); }
  void setDmSpecVersion(std::uint16_t v) { setU16<64>(v); }
  std::uint16_t dmDriverVersion() const { return u16<66>(); }
  void setDmDriverVersion(std::uint16_t v) { setU16<66>(v); }
  // Any incoming device mode declares its public and private sizes in these two words;
  // mergeDevMode reads only that many bytes of each part.
  std::uint16_t dmSize() const { return u16<kDmSizeOffset>(); }
  void setDmSize(std::uint16_t v) { setU16<68>(v); }
  std::uint16_t dmDriverExtra() const { return u16<kDmDriverExtraOffset>(); }
  void setDmDriverExtra(std::uint16_t v) { setU16<70>(v); }
  std::uint32_t dmFields() const { return u32<72>(); }
  void setDmFields(std::uint32_t v) { setU32<72>(v); }
  std::int16_t dmOrientation() const { return i16<76>(); }
  // Signed fields are stored through the unsigned setters with a cast: -1 is written as 0xFFFF and
  // i16 reads it back as -1.
  void setDmOrientation(std::int16_t v) { setU16<76>(static_cast<std::uint16_t>(v)); }
  std::int16_t dmPaperSize() const { return i16<78>(); }
  void setDmPaperSize(std::int16_t v) { setU16<78>(static_cast<std::uint16_t>(v)); }
  // A value of 1000 here means 100 mm.
  std::int16_t dmPaperLength() const { return i16<80>(); }  // tenths of a millimetre
  void setDmPaperLength(std::int16_t v) { setU16<80>(static_cast<std::uint16_t>(v)); }
  std::int16_t dmPaperWidth() const { return i16<82>(); }  // tenths of a millimetre
  void setDmPaperWidth(std::int16_t v) { setU16<82>(static_cast<std::uint16_t>(v)); }
  std::int16_t dmScale() const { return i16<84>(); }  // percent
  void setDmScale(std::int16_t v) { setU16<84>(static_cast<std::uint16_t>(v)); }
  std::int16_t dmCopies() const { return i16<86>(); }
  void setDmCopies(std::int16_t v) { setU16<86>(static_cast<std::uint16_t>(v)); }
  std::int16_t dmPrintQuality() const { return i16<90>(); }  // dots per inch
  void setDmPrintQuality(std::int16_t v) { setU16<90>(static_cast<std::uint16_t>(v)); }
  std::int16_t dmColor() const { return i16<92>(); }
  void setDmColor(std::int16_t v) { setU16<92>(static_cast<std::uint16_t>(v)); }
  std::int16_t dmDuplex() const { return i16<94>(); }
  void setDmDuplex(std::int16_t v) { setU16<94>(static_cast<std::uint16_t>(v)); }
  std::int16_t dmYResolution() const { return i16<96>(); }
  void setDmYResolution(std::int16_t v) { setU16<96>(static_cast<std::uint16_t>(v)); }
  std::int16_t dmTTOption() const { return i16<98>(); }
  void setDmTTOption(std::int16_t v) { setU16<98>(static_cast<std::uint16_t>(v)); }
  std::int16_t dmCollate() const { return i16<100>(); }
  void setDmCollate(std::int16_t v) { setU16<100>(static_cast<std::uint16_t>(v)); }
  std::u16string dmFormName() const { return text16<102, kFormNameUnits>(); }
  void setDmFormName(std::u16string_view v) { setText16<102, kFormNameUnits>(v); }

  // --- media request block (private 0 to 29) ---
  std::uint16_t requestBlockSize() const { return u16<kPrivate + 0>(); }
  void setRequestBlockSize(std::uint16_t v) { setU16<kPrivate + 0>(v); }
  // The block counts as present only when its size word is exactly 30, so tessel-render writes the
  // size before it fills the mask and fields.
  bool hasRequestBlock() const { return requestBlockSize() == kMediaRequestSize; }
  std::uint16_t requestMask() const { return u16<kPrivate + 2>(); }
  void setRequestMask(std::uint16_t v) { setU16<kPrivate + 2>(v); }
  std::uint16_t validMask() const { return u16<kPrivate + 4>(); }
  void setValidMask(std::uint16_t v) { setU16<kPrivate + 4>(v); }
  std::int16_t requestPaperCode() const { return i16<kPrivate + 6>(); }
  void setRequestPaperCode(std::int16_t v) { setU16<kPrivate + 6>(static_cast<std::uint16_t>(v)); }
  std::uint16_t requestOptionWord() const { return u16<kPrivate + 8>(); }
  void setRequestOptionWord(std::uint16_t v) { setU16<kPrivate + 8>(v); }
  // Whether this is dots or millimetres follows kRequestFeedDots or kRequestFeedMm in the masks.
  std::int16_t requestFeed() const { return i16<kPrivate + 10>(); }  // dots or millimetres, by the masks
  void setRequestFeed(std::int16_t v) { setU16<kPrivate + 10>(static_cast<std::uint16_t>(v)); }
  std::int16_t requestLabels() const { return i16<kPrivate + 12>(); }
  void setRequestLabels(std::int16_t v) { setU16<kPrivate + 12>(static_cast<std::uint16_t>(v)); }
  // A 32-bit length in dots at private 18 to 21.
  std::int32_t requestLengthDots() const { return i32<kPrivate + 18>(); }
  void setRequestLengthDots(std::int32_t v) { setU32<kPrivate + 18>(static_cast<std::uint32_t>(v)); }
  std::uint32_t requestOptionBits() const { return u32<kPrivate + 22>(); }
  void setRequestOptionBits(std::uint32_t v) { setU32<kPrivate + 22>(v); }
  // Private 26 to 29 closes the 30-byte request block with its tag, kMediaRequestTag.
  std::string requestTag() const { return tag<kPrivate + 26>(); }
  void setRequestTag(std::string_view v) { setTag<kPrivate + 26>(v); }

  // --- private settings (private 32 on) ---
  std::string privateTag() const { return tag<kPrivate + 32>(); }
  // ownDevMode accepts a stored or per-user record only when this tag equals kPrivateTag.
  void setPrivateTag(std::string_view v) { setTag<kPrivate + 32>(v); }
  bool hasPrivateTag() const { return privateTag() == kPrivateTag; }
  std::uint32_t capabilityFlags() const { return u32<kPrivate + 36>(); }
  void setCapabilityFlags(std::uint32_t v) { setU32<kPrivate + 36>(v); }
  // The colour adjustment record spans private 120 to 143; no named accessor reads inside it.
  static constexpr std::size_t kColorAdjustmentOffset = kPrivate + 120;  // 24-byte colour adjustment record
  static constexpr std::size_t kColorAdjustmentSize = 24;
  std::int16_t currentEntry() const { return i16<kPrivate + 210>(); }
  void setCurrentEntry(std::int16_t v) { setU16<kPrivate + 210>(static_cast<std::uint16_t>(v)); }
  std::int16_t lastPlainEntry() const { return i16<kPrivate + 212>(); }
  void setLastPlainEntry(std::int16_t v) { setU16<kPrivate + 212>(static_cast<std::uint16_t>(v)); }
  // A value n from 1 to 20 selects paper code kPaperUserBase + n.
  std::uint8_t userPaperNumber() const { return u8<kPrivate + 214>(); }  // 1 to 20, 0 none
  void setUserPaperNumber(std::uint8_t v) { setU8<kPrivate + 214>(v); }
  std::uint8_t mirror() const { return u8<kPrivate + 215>(); }
  void setMirror(std::uint8_t v) { setU8<kPrivate + 215>(v); }
  std::uint8_t collate() const { return u8<kPrivate + 216>(); }
  void setCollate(std::uint8_t v) { setU8<kPrivate + 216>(v); }
  // Values 0 to 3 give 1 to 4 labels per page, the range --labels accepts; a zeroed record
  // therefore means one label.
  std::uint8_t labelsMinusOne() const { return u8<kPrivate + 217>(); }  // 0 to 3
  void setLabelsMinusOne(std::uint8_t v) { setU8<kPrivate + 217>(v); }
  int labelsPerPage() const { return labelsMinusOne() + 1; }
  std::uint8_t halftone() const { return u8<kPrivate + 218>(); }
  void setHalftone(std::uint8_t v) { setU8<kPrivate + 218>(v); }
  // Signed bytes from -128 to 127, matching the ranges tessel-render allows for --contrast and
  // --brightness.
  std::int8_t contrast() const { return i8<kPrivate + 219>(); }
  void setContrast(std::int8_t v) { setU8<kPrivate + 219>(static_cast<std::uint8_t>(v)); }
  std::int8_t brightness() const { return i8<kPrivate + 220>(); }
  void setBrightness(std::int8_t v) { setU8<kPrivate + 220>(static_cast<std::uint8_t>(v)); }
  // The same length held both in dots (private 224) and in tenths of a millimetre (private 228).
  std::int32_t lengthDots() const { return i32<kPrivate + 224>(); }
  void setLengthDots(std::int32_t v) { setU32<kPrivate + 224>(static_cast<std::uint32_t>(v)); }
  std::int32_t lengthTenths() const { return i32<kPrivate + 228>(); }
  void setLengthTenths(std::int32_t v) { setU32<kPrivate + 228>(static_cast<std::uint32_t>(v)); }
  std::uint8_t reverseOrder() const { return u8<kPrivate + 244>(); }
  void setReverseOrder(std::uint8_t v) { setU8<kPrivate + 244>(v); }
  std::uint8_t unit() const { return u8<kPrivate + 245>(); }  // 0 millimetres, 1 inches
  void setUnit(std::uint8_t v) { setU8<kPrivate + 245>(v); }
  std::uint8_t mediaClass() const { return u8<kPrivate + 246>(); }
  void setMediaClass(std::uint8_t v) { setU8<kPrivate + 246>(v); }
  std::uint8_t unitInitialised() const { return u8<kPrivate + 254>(); }
  void setUnitInitialised(std::uint8_t v) { setU8<kPrivate + 254>(v); }
  std::uint8_t tailCut() const { return u8<kPrivate + 255>(); }
  void setTailCut(std::uint8_t v) { setU8<kPrivate + 255>(v); }
  std::uint8_t feedInDots() const { return u8<kPrivate + 256>(); }
  void setFeedInDots(std::uint8_t v) { setU8<kPrivate + 256>(v); }
  std::uint16_t feed() const { return u16<kPrivate + 258>(); }  // top and bottom margin in dots
  void setFeed(std::uint16_t v) { setU16<kPrivate + 258>(v); }
  // mergeDevMode refuses an incoming record whose entry base is nonzero and leaves the current
  // device mode unchanged.
  std::uint32_t entryBase() const { return u32<kPrivate + 260>(); }
  void setEntryBase(std::uint32_t v) { setU32<kPrivate + 260>(v); }
  std::uint8_t bidirectional() const { return u8<kPrivate + 264>(); }
  void setBidirectional(std::uint8_t v) { setU8<kPrivate + 264>(v); }
  std::uint8_t qualityMode() const { return u8<kPrivate + 265>(); }
  void setQualityMode(std::uint8_t v) { setU8<kPrivate + 265>(v); }
  std::uint8_t startPrinting() const { return u8<kPrivate + 266>(); }
  void setStartPrinting(std::uint8_t v) { setU8<kPrivate + 266>(v); }
  std::uint8_t cutRearBlank() const { return u8<kPrivate + 267>(); }
  void setCutRearBlank(std::uint8_t v) { setU8<kPrivate + 267>(v); }
  std::uint8_t distributedPrinting() const { return u8<kPrivate + 268>(); }
  void setDistributedPrinting(std::uint8_t v) { setU8<kPrivate + 268>(v); }
  std::uint8_t printerHeldMedia() const { return u8<kPrivate + 269>(); }
  void setPrinterHeldMedia(std::uint8_t v) { setU8<kPrivate + 269>(v); }

 private:
  // The four bytes are copied as they are, zeros included, so a zeroed tag reads as four NUL
  // characters and matches no four-letter tag.
  template <std::size_t At>
  std::string tag() const {
    static_assert(At + 4 <= kSize);
    std::string out(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<char>(u8At(At + i));
    return out;
  }
  template <std::size_t At>
  void setTag(std::string_view v) {
    static_assert(At + 4 <= kSize);
    for (std::size_t i = 0; i < 4; ++i) setU8At(At + i, i < v.size() ? static_cast<std::uint8_t>(v[i]) : 0);
  }
};
// Checks that the class adds no members or padding, so the object is exactly the 492-byte record.
static_assert(sizeof(DriverDevMode) == kDevModeSize);

}  // namespace tessel::driver

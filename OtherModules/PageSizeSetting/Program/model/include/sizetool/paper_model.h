// The paper definition model of the paper size tool: the model header of a
// paper table source file, one paper record, and the list of all papers of a
// model (preset papers first, then the user's papers).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessel::sizetool {

inline constexpr int kMaxPapers = 100;        // the list never holds more
inline constexpr int kPaperSlots = 101;
inline constexpr int kFirstUserPaperSize = 513;
inline constexpr int kLastUserPaperSize = 612;

// Field widths of a paper record (UTF-16 units or bytes, terminator included).
inline constexpr std::size_t kNameUnits = 32;
inline constexpr std::size_t kSizeTextUnits = 16;
inline constexpr std::size_t kCompatibleBytes = 255;

// Bit 10 of dwPaperAbility01 mirrors the locked flag; bit 0 marks continuous tape.
inline constexpr std::uint32_t kAbilityLocked = 0x400;
inline constexpr std::uint32_t kAbilityContinuous = 0x1;

// Paper types (nType).
inline constexpr std::int16_t kTypeContinuous = 0x4a;
inline constexpr std::int16_t kTypeDieCut = 0x4b;
inline constexpr std::int16_t kTypeMarks = 0x4c;

// The 18 values of the [Version] and [Model] sections, in file order.
enum class HeaderField : std::size_t {
  FormatVersion, ModelVersion, OutputFileName,
  SeriesCode, ModelCode, DeviceName, HeadPinNum, DeviceAbility01, DeviceAbility02,
  MinCopies, MaxCopies, MinCutEveryNum, MaxCutEveryNum,
  DefaultPaperSize, DefaultPaperLength, DefaultPaperLengthRes, ResolutionNum, Resolutions,
  Count
};
inline constexpr std::size_t kHeaderFieldCount = static_cast<std::size_t>(HeaderField::Count);

struct HeaderKey {
  std::string_view section;
  std::string_view key;
};
inline constexpr std::array<HeaderKey, kHeaderFieldCount> kHeaderKeys = {{
    {"Version", "FormatVersion"}, {"Version", "ModelVersion"}, {"Version", "OutputFileName"},
    {"Model", "bySeriesCode"}, {"Model", "byModelCode"}, {"Model", "dmDeviceName"},
    {"Model", "dwHeadPinNum"}, {"Model", "dwDeviceAbility01"}, {"Model", "dwDeviceAbility02"},
    {"Model", "wMinCopies"}, {"Model", "wMaxCopies"}, {"Model", "wMinCutEveryNum"},
    {"Model", "wMaxCutEveryNum"}, {"Model", "nDefaultPaperSize"}, {"Model", "nDefaultPaperLength"},
    {"Model", "nDefaultPaperLengthRes"}, {"Model", "wResolutionNum"}, {"Model", "wResolutions"},
}};

// Header values are kept as the text found in the file (ANSI bytes) and
// written back verbatim.
struct ModelHeader {
  std::array<std::string, kHeaderFieldCount> values;

  std::string& operator[](HeaderField f) { return values[static_cast<std::size_t>(f)]; }
  const std::string& operator[](HeaderField f) const { return values[static_cast<std::size_t>(f)]; }
};

// The texts of a paper that the tool keeps as found (ANSI bytes), in file order.
enum class PaperText : std::size_t {
  SensorID, RollWidMm, HeadDivide, DieStartPlus, DieStartRevPlus, DieStartFwdPlus, AfterFeedPlus,
  TmfMediaID, PresetBlkPos1_1, PresetBlkPos2_1, PresetBlkPos2_2, PresetBlkPos3_1, PresetBlkPos3_2,
  PresetBlkPos3_3, SizeMM, SizeIN, MediaAtrInfo, Reserved12,
  Count
};
inline constexpr std::size_t kPaperTextCount = static_cast<std::size_t>(PaperText::Count);
inline constexpr std::array<std::string_view, kPaperTextCount> kPaperTextKeys = {
    "nSensorID", "byRollWidMm", "byHeadDivide", "nDieStartPlus", "nDieStartRevPlus",
    "wDieStartFwdPlus", "nAfterFeedPlus", "wTmfMediaID", "PresetBlkPos1_1", "PresetBlkPos2_1",
    "PresetBlkPos2_2", "PresetBlkPos3_1", "PresetBlkPos3_2", "PresetBlkPos3_3", "szSizeMM",
    "szSizeIN", "MediaAtrInfo", "reserved_12_"};

struct PaperRecord {
  std::u16string szPaperName_mm;            // at most 31 units
  std::u16string szPaperName_inch;          // at most 31 units
  std::u16string szPaperWidthString_inch;   // at most 15 units, e.g. 4.02"
  std::u16string szPaperLengthString_inch;  // at most 15 units
  std::int16_t nType = 0;
  std::int16_t nPaperSize = 0;
  std::int16_t nPaperWidth = 0;          // tenths of a millimetre
  std::int16_t nImageAreaWidth = 0;
  std::int16_t nPaperWidthRes = 0;       // dots
  std::int16_t nImageAreaWidthRes = 0;
  std::int16_t nPaperLength = 0;         // 0 for continuous tape
  std::int16_t nImageAreaLength = 0;
  std::int16_t nPaperLengthRes = 0;
  std::int16_t nImageAreaLengthRes = 0;
  std::int16_t nPhysicalOffsetX = 0;     // margin across, dots
  std::int16_t nPhysicalOffsetY = 0;     // margin along, dots
  std::uint16_t wPinOffsetLeft = 0;
  std::uint16_t wPinOffsetRight = 0;
  std::int16_t nMaxFeed = 0;
  std::int16_t nMaxLength = 0;
  std::int16_t nMinLength = 0;
  std::uint16_t wSplit = 0;              // labels per page - 1
  std::int16_t nClipInfoLeft = 0;
  std::int16_t nClipInfoTop = 0;
  std::int16_t nClipInfoRight = 0;
  std::int16_t nClipInfoBottom = 0;
  std::int16_t nVirtualOffsetX = 0;
  std::int16_t nVirtualOffsetY = 0;
  std::string byReserved001;
  bool preset = false;                   // read from the preset file
  bool locked = false;                   // bit 10 of dwPaperAbility01
  std::int16_t markWidth = 0;            // dots
  std::int16_t markDistance = 0;         // dots from the leading edge, may be negative
  std::string nCompatiblePaperSizes;     // at most 254 bytes
  std::uint32_t dwPaperAbility01 = 0;
  std::uint32_t dwPaperAbility02 = 0;
  std::uint8_t byEnergyRank = 0;
  std::uint16_t lblPitchDot = 0;
  std::uint16_t markNoChkValu = 0;
  std::array<std::string, kPaperTextCount> texts;

  std::string& text(PaperText t) { return texts[static_cast<std::size_t>(t)]; }
  const std::string& text(PaperText t) const { return texts[static_cast<std::size_t>(t)]; }
};

// The model's papers: preset papers first (file order), then user papers.
struct PaperList {
  std::vector<PaperRecord> slots = std::vector<PaperRecord>(kPaperSlots);
  int count = 0;
  int selected = 0;
  bool listFull = false;
  bool changed = false;
  PaperRecord working;  // the record the edit dialogs work on
};

}  // namespace tessel::sizetool

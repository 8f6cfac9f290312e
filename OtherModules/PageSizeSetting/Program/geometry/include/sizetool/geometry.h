// Paper geometry: the texts a user enters for a paper (in millimetres or
// inches) become every derived value of the paper's record, and are checked
// against the model's limits.
//
// Lengths are read as integers in thousandths of the current unit. Sizes in
// the record are tenths of a millimetre or printer dots (203 dpi); the head
// is 832 dots wide.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessel::sizetool {

enum class PaperType : std::int16_t { Continuous = 74, DieCut = 75, Marked = 76 };

inline constexpr int kHeadDots = 832;

// The texts of the edit view, as typed.
struct PaperFields {
  std::u16string name;
  std::string width, length, gap, markWidth, markDistance, marginWidth, marginLength;
};

// "12,5" with separator ',' is 12500: digits before and after the separator,
// missing decimals as zeros (further ones ignored), a leading minus negative.
// Anything after the number is ignored; no digits give 0.
std::int64_t parseThousandths(std::string_view text, char decimalSeparator);

// R(x, n): x divided by 10 to the n, rounded half away from zero.
std::int64_t roundShift(std::int64_t x, int n);

// Thousandths of the current unit to printer dots (203 dpi), rounded half
// away from zero.
std::int64_t toDots(std::int64_t thousandths, bool inches);

// Every value that computing sets; the rest of a record stays as it was.
struct PaperGeometry {
  std::u16string name;  // both names; at most 31 UTF-16 units
  std::string widthText, lengthText;  // inches, two decimals and '"'
  std::int16_t nType = 0;  // as stored: media with marks are stored as 75
  std::string wTmfMediaID;
  std::int16_t nMaxFeed = 0, nMaxLength = 0, nMinLength = 0;
  std::int16_t nPaperWidth = 0, nImageAreaWidth = 0, nPaperWidthRes = 0, nImageAreaWidthRes = 0;
  std::int16_t nPaperLength = 0, nImageAreaLength = 0, nPaperLengthRes = 0, nImageAreaLengthRes = 0;
  std::int16_t nPhysicalOffsetX = 0, nPhysicalOffsetY = 0;
  std::uint16_t wPinOffsetLeft = 0, wPinOffsetRight = 0;
  std::uint32_t dwPaperAbility01 = 0;
  std::string byRollWidMm;
  std::uint16_t lblPitchDot = 0;
  std::uint16_t markNoChkValu = 0;
  std::string byHeadDivide;
  std::string szSizeMM, szSizeIN;  // ANSI bytes
  std::int16_t markDistanceDots = 0, markWidthDots = 0;
  std::string reserved12;
  bool markedMedia = false;  // the selected type was media with marks
};

struct ComputeInput {
  PaperFields fields;
  PaperType type = PaperType::DieCut;
  bool inches = false;
  char decimalSeparator = '.';
  std::int16_t paperSize = 0;           // the record's paper size number
  std::uint32_t paperAbility01 = 0;     // the record's ability bits before
  unsigned ansiCodePage = 1252;         // for the short name szSizeMM
};

PaperGeometry computeGeometry(const ComputeInput& in);

// One paper of the list, as far as the name check needs it.
struct ListedName {
  std::u16string nameMm, nameInch;
  std::int16_t paperSize = 0;
};

// A failed check: either message 1106 (the name exists) or message 1108
// with the field's label string and the allowed range.
struct ValidationFailure {
  int messageId = 1108;
  int labelId = 0;        // the field's label string (1108 only)
  std::string rangeText;  // "\n( 22,4mm - 1000,0mm )"; empty for the name
};

struct ValidateInput {
  PaperFields fields;
  std::u16string name;  // the computed name
  std::int16_t paperSize = 0;
  bool markedMedia = false;
  PaperType storedType = PaperType::DieCut;  // the record's nType after computing
  bool inches = false;
  char decimalSeparator = '.';
  bool editMode = false;
  std::span<const ListedName> list;
};

// The checks in order; the first failure, or nothing when all pass.
std::optional<ValidationFailure> validateGeometry(const ValidateInput& in);

// The allowed range as it follows message 1108: "\n( 12.0mm - 104.0mm )" or
// "\n( 0.47\" - 4.09\" )", with the decimal separator applied. Both shown
// limits pass the check: the minimum is rounded up, the maximum down.
std::string rangeText(std::int64_t minimum, std::int64_t maximum, bool inches, char decimalSeparator);

// A value in thousandths as the view writes it: one decimal for millimetres,
// two for inches, rounded half away from zero, with the separator.
std::string formatThousandths(std::int64_t value, bool inches, char decimalSeparator);

}  // namespace tessel::sizetool

/*
 * Converts between a stored paper record and the texts and types the edit view uses. applyGeometry
 * copies a computed geometry into a record. fieldsFromRecord and paperDetails turn the record's
 * tenths of a millimetre and dots at 203 per inch back into unit texts. editTypeOf recovers the
 * edit type. Every conversion rounds half away from zero, and negative results print as zero
 * unless the caller keeps the sign.
 */
#include "sizetool/paper_record_geometry.h"

#include <cstdlib>

#include "platform/code_page.h"

namespace tessel::sizetool {
namespace {

// Rounds half away from zero for a positive d: 101600/254 is 400.0, giving 400, and -1500/1000
// gives -2 rather than -1.
std::int64_t divRound(std::int64_t x, std::int64_t d) { return x >= 0 ? (2 * x + d) / (2 * d) : -((-2 * x + d) / (2 * d)); }

// A value in units of 10^-places as text: 1016, 1 -> "101.6".
std::string fixed(std::int64_t value, int places, char sep) {
  const std::int64_t a = value < 0 ? -value : value;
  const std::int64_t unit = places == 2 ? 100 : 10;
  // Padding keeps the leading zeros of the fraction, so 5 at two places prints 0.05, not 0.5.
  std::string frac = std::to_string(a % unit);
  while (static_cast<int>(frac.size()) < places) frac.insert(frac.begin(), '0');
  return (value < 0 ? "-" : "") + std::to_string(a / unit) + sep + frac;
}

std::string fromTenths(std::int64_t tenths, bool inches, char sep, bool keepSign = false) {
  // Tenths of a millimetre become hundredths of an inch by ×100/254: 1016 gives 400, printed 4.00.
  const std::int64_t v = inches ? divRound(tenths * 100, 254) : tenths;
  return fixed(keepSign || v > 0 ? v : 0, inches ? 2 : 1, sep);
}

std::string fromDots(std::int64_t dots, bool inches, char sep, bool keepSign = false) {
  // Dots become hundredths of an inch by ×100/203, or tenths of a millimetre by ×254/203. For
  // example, 24 dots give 12 (0.12) or 30 (3.0).
  const std::int64_t v = inches ? divRound(dots * 100, 203) : divRound(dots * 2540, 2030);
  return fixed(keepSign || v > 0 ? v : 0, inches ? 2 : 1, sep);
}

// Returns the item at index, parsed with atoi, or 0 when the text has fewer items; in
// 8,0,0,0,0,0,1,0 item 6 is 1.
int reservedItem(const std::string& reserved, int index) {
  std::size_t pos = 0;
  for (int i = 0; i < index; ++i) {
    pos = reserved.find(',', pos);
    if (pos == std::string::npos) return 0;
    ++pos;
  }
  return std::atoi(reserved.c_str() + pos);
}

}  // namespace

std::string dotsText(std::int64_t dots, bool inches, char sep, bool keepSign) {
  return fromDots(dots, inches, sep, keepSign);
}

PaperType editTypeOf(const PaperRecord& r) {
  // Marked media are stored with the die-cut nType, so item 6 of reserved12 set to 2 is what marks
  // them.
  if (reservedItem(r.text(PaperText::Reserved12), 6) == 2 || r.nType == kTypeMarks) return PaperType::Marked;
  return r.nType == kTypeContinuous ? PaperType::Continuous : PaperType::DieCut;
}

PaperFields fieldsFromRecord(const PaperRecord& r, bool inches, char sep) {
  PaperFields f;
  f.name = inches ? r.szPaperName_inch : r.szPaperName_mm;
  f.width = fromTenths(r.nPaperWidth, inches, sep);
  f.length = fromTenths(r.nPaperLength, inches, sep);
  // The gap is not stored: it is the pitch minus the label length in dots, e.g. 264 − 240 = 24
  // dots, 3.0 mm. Without a pitch the difference is not positive and prints 0.
  f.gap = fromDots(static_cast<std::int64_t>(r.lblPitchDot) - r.nPaperLengthRes, inches, sep);
  f.marginWidth = fromDots(r.nPhysicalOffsetX, inches, sep);
  f.marginLength = fromDots(r.nPhysicalOffsetY, inches, sep);
  f.markWidth = fromDots(r.markWidth, inches, sep);
  // Only the mark distance keeps its sign, since it may be negative.
  f.markDistance = fromDots(r.markDistance, inches, sep, true);
  return f;
}

void applyGeometry(const PaperGeometry& g, PaperRecord& r) {
  // One name serves both units. Fields the geometry does not carry, such as nPaperSize,
  // byEnergyRank and nCompatiblePaperSizes, keep their old values.
  r.szPaperName_mm = g.name;
  r.szPaperName_inch = g.name;
  r.szPaperWidthString_inch = platform::utf8ToUtf16(g.widthText);
  r.szPaperLengthString_inch = platform::utf8ToUtf16(g.lengthText);
  r.nType = g.nType;
  r.text(PaperText::TmfMediaID) = g.wTmfMediaID;
  r.nMaxFeed = g.nMaxFeed;
  r.nMaxLength = g.nMaxLength;
  r.nMinLength = g.nMinLength;
  r.nPaperWidth = g.nPaperWidth;
  r.nImageAreaWidth = g.nImageAreaWidth;
  r.nPaperWidthRes = g.nPaperWidthRes;
  r.nImageAreaWidthRes = g.nImageAreaWidthRes;
  r.nPaperLength = g.nPaperLength;
  r.nImageAreaLength = g.nImageAreaLength;
  r.nPaperLengthRes = g.nPaperLengthRes;
  r.nImageAreaLengthRes = g.nImageAreaLengthRes;
  r.nPhysicalOffsetX = g.nPhysicalOffsetX;
  r.nPhysicalOffsetY = g.nPhysicalOffsetY;
  r.wPinOffsetLeft = g.wPinOffsetLeft;
  r.wPinOffsetRight = g.wPinOffsetRight;
  r.dwPaperAbility01 = g.dwPaperAbility01;
  r.text(PaperText::RollWidMm) = g.byRollWidMm;
  r.lblPitchDot = g.lblPitchDot;
  r.markNoChkValu = g.markNoChkValu;
  r.text(PaperText::HeadDivide) = g.byHeadDivide;
  r.text(PaperText::SizeMM) = g.szSizeMM;
  r.text(PaperText::SizeIN) = g.szSizeIN;
  r.markDistance = g.markDistanceDots;
  r.markWidth = g.markWidthDots;
  r.text(PaperText::Reserved12) = g.reserved12;
}

PaperDetails paperDetails(const PaperRecord& r, bool inches, char sep) {
  const bool hasLength = r.nType == kTypeDieCut || r.nType == kTypeMarks;
  const std::string unit = inches ? " \"" : " mm";
  PaperDetails d;
  d.width = fromTenths(r.nPaperWidth, inches, sep, true) + unit;
  d.length = (hasLength ? fromTenths(r.nPaperLength, inches, sep, true) : std::string("--")) + unit;
  d.energy = std::to_string(r.byEnergyRank);
  return d;
}

}  // namespace tessel::sizetool

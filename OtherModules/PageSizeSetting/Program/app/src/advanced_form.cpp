/*
 * Holds the advanced view's three texts (width shift, length shift, tear bar) and the energy rank
 * for the working record. The constructor fills them from the record. type and spin edit the texts
 * under the shift or tear-bar rule. applyTo converts them back to dots, but it only clamps to the
 * 16-bit range, so validate must pass first.
 */
#include "sizetool/advanced_form.h"

#include <algorithm>
#include <charconv>

#include "sizetool/paper_record_geometry.h"

namespace tessel::sizetool {
namespace {

// Limits in thousandths of a millimetre: 150 mm for both shifts, 10 mm for the tear bar.
constexpr std::int64_t kShiftLimitMm = 150000, kTearBarLimitMm = 10000;

// Skips leading spaces and reads a leading integer. Text that does not start with a digit or minus
// leaves 0, and the result is clamped to the 16-bit range.
std::int64_t parseDots(const std::string& text) {
  long long v = 0;
  const char* b = text.data();
  while (b < text.data() + text.size() && *b == ' ') ++b;
  std::from_chars(b, text.data() + text.size(), v);
  return std::clamp<long long>(v, INT16_MIN, INT16_MAX);
}

std::int16_t toInt16(std::int64_t v) { return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

const NumberField& AdvancedForm::rule(AdvancedField field) {
  static const NumberField kShift{true, 999900, -kShiftLimitMm, kShiftLimitMm},
      kTearBar{true, 999900, -kTearBarLimitMm, kTearBarLimitMm};
  return field == AdvancedField::TearBar ? kTearBar : kShift;
}

AdvancedForm::AdvancedForm(const PaperRecord& w, bool inches, char sep) : inches_(inches), sep_(sep) {
  texts_[0] = dotsText(w.nVirtualOffsetX, inches, sep, true);
  texts_[1] = dotsText(w.nVirtualOffsetY, inches, sep, true);
  texts_[2] = dotsText(parseDots(w.text(PaperText::AfterFeedPlus)), inches, sep, true);
  energy_ = std::min<int>(w.byEnergyRank, kEnergyRanks - 1);
}

Typed AdvancedForm::type(AdvancedField field, std::string_view after, int caret) {
  std::string& s = texts_[static_cast<std::size_t>(field)];
  Typed t = typeNumber(s, after, caret, rule(field), inches_, sep_);
  s = t.text;
  return t;
}

const std::string& AdvancedForm::spin(AdvancedField field, int direction) {
  std::string& s = texts_[static_cast<std::size_t>(field)];
  s = spinNumber(s, direction, rule(field), inches_, sep_);
  return s;
}

std::string AdvancedForm::shiftHint() const { return rangeHint(-kShiftLimitMm, kShiftLimitMm, inches_, sep_); }

void AdvancedForm::setEnergyIndex(int index) { energy_ = std::clamp(index, 0, kEnergyRanks - 1); }

// Checks width shift, length shift and tear bar in that order and reports only the first one out
// of range. In inches the 150 mm limit becomes (300000 + 254) / 508 = 591 hundredths, so anything
// beyond 5.91 fails.
std::optional<ValidationFailure> AdvancedForm::validate() const {
  static constexpr std::pair<AdvancedField, int> kSteps[] = {
      {AdvancedField::ShiftWidth, 1207}, {AdvancedField::ShiftLength, 1208}, {AdvancedField::TearBar, 1216}};
  for (const auto& [field, label] : kSteps) {
    const std::int64_t limit =
        fromMillimetres(field == AdvancedField::TearBar ? kTearBarLimitMm : kShiftLimitMm, inches_);
    const std::int64_t v = parseThousandths(text(field), sep_);
    if (v < -limit || v > limit) return ValidationFailure{1108, label, rangeText(-limit, limit, inches_, sep_)};
  }
  return std::nullopt;
}

void AdvancedForm::applyTo(PaperRecord& w) const {
  auto dots = [&](AdvancedField f) { return toInt16(toDots(parseThousandths(text(f), sep_), inches_)); };
  w.nVirtualOffsetX = dots(AdvancedField::ShiftWidth);
  w.nVirtualOffsetY = dots(AdvancedField::ShiftLength);
  // The shifts are also stored as decimal text after clamping: X goes into the reverse die start,
  // Y into the forward one.
  w.text(PaperText::DieStartRevPlus) = std::to_string(w.nVirtualOffsetX);
  w.text(PaperText::DieStartFwdPlus) = std::to_string(w.nVirtualOffsetY);
  w.text(PaperText::AfterFeedPlus) = std::to_string(dots(AdvancedField::TearBar));
  w.byEnergyRank = static_cast<std::uint8_t>(energy_);
}

}  // namespace tessel::sizetool

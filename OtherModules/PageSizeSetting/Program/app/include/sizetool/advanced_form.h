// What the advanced print adjustment view shows and accepts, without the
// view: the reference-point shifts along the label width and length, the
// tear-bar adjustment and the energy rank of the working paper.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "sizetool/geometry.h"
#include "sizetool/number_field.h"
#include "sizetool/paper_model.h"

namespace tessel::sizetool {

enum class AdvancedField { ShiftWidth, ShiftLength, TearBar };
inline constexpr std::array<AdvancedField, 3> kAdvancedFields = {AdvancedField::ShiftWidth,
                                                                 AdvancedField::ShiftLength, AdvancedField::TearBar};
inline constexpr int kReferencePointBitmap = 140;
inline constexpr int kEnergyRanks = 11;  // "0" to "10"

class AdvancedForm {
 public:
  AdvancedForm(const PaperRecord& working, bool inches, char decimalSeparator);

  const std::string& text(AdvancedField field) const { return texts_[static_cast<std::size_t>(field)]; }
  Typed type(AdvancedField field, std::string_view after, int caret);
  const std::string& spin(AdvancedField field, int direction);
  std::string valueLabel(AdvancedField field) const { return withUnit(text(field), inches_); }
  std::string shiftHint() const;
  std::string unit() const { return unitLabel(inches_); }

  int energyIndex() const { return energy_; }
  void setEnergyIndex(int index);

  // The checks of OK in order: the first failure (message 1108 with the
  // field's label and range), or nothing.
  std::optional<ValidationFailure> validate() const;
  // Writes the values into the working paper; call after validate passed.
  void applyTo(PaperRecord& working) const;

  static const NumberField& rule(AdvancedField field);

 private:
  std::array<std::string, 3> texts_;
  int energy_ = 0;
  bool inches_;
  char sep_;
};

}  // namespace tessel::sizetool

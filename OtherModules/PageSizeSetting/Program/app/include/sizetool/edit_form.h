// What the paper edit view shows and accepts, without the view: the field
// texts and their typing rules, spin arrows, value labels and range hints,
// the paper type's rules and the illustration's bitmaps. Adding and
// overwriting go through PaperSession with fields() and type().
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "sizetool/geometry.h"
#include "sizetool/number_field.h"
#include "sizetool/paper_session.h"

namespace tessel::sizetool {

enum class EditField { Width, Length, Gap, MarkWidth, MarkDistance, MarginWidth, MarginLength };
inline constexpr std::array<EditField, 7> kEditFields = {EditField::Width,        EditField::Length,
                                                         EditField::Gap,          EditField::MarkWidth,
                                                         EditField::MarkDistance, EditField::MarginWidth,
                                                         EditField::MarginLength};

// Which fields and illustration labels a paper type uses.
struct TypeLayout {
  bool length = false, gap = false, marks = false;  // fields enabled
  bool lengthLabel = false, gapLabel = false, markLabels = false;
  std::int64_t lengthMinimumMm = 6000;  // of the length hint
};
TypeLayout typeLayout(PaperType type);

// Bitmaps of the illustration.
inline constexpr int kMarginsBitmap = 130;
int paperBitmap(PaperType type);                          // 132, 131 or 144
int markBitmap(PaperType type, bool negativeDistance);    // 143/148 or 147/149

// The type list's strings in list order, and the type of each entry.
inline constexpr std::array<int, 3> kTypeStrings = {2000, 2001, 2002};
inline constexpr std::array<PaperType, 3> kTypeOrder = {PaperType::Continuous, PaperType::DieCut, PaperType::Marked};

inline constexpr int kNameBytes = 31;

class PaperEditForm {
 public:
  PaperEditForm(const EditStart& start, bool editMode, bool inches, char decimalSeparator, bool listFull,
                unsigned ansiCodePage);

  bool editMode() const { return editMode_; }
  int captionString() const { return editMode_ ? 202 : 201; }
  bool addEnabled() const { return addEnabled_ && !listFull_; }

  const PaperFields& fields() const { return fields_; }
  PaperType type() const { return type_; }
  void setType(PaperType type) { type_ = type; }
  TypeLayout layout() const { return typeLayout(type_); }

  const std::string& text(EditField field) const;
  std::string nameText() const;  // UTF-8
  // A change of the name (at most 31 bytes in the ANSI code page); any
  // accepted change enables the add button.
  Typed typeName(std::string_view utf8After, int caret);
  Typed type(EditField field, std::string_view after, int caret);
  const std::string& spin(EditField field, int direction);

  std::string valueLabel(EditField field) const { return withUnit(text(field), inches_); }
  std::string widthHint() const;
  std::string lengthHint() const;
  std::string unit() const { return unitLabel(inches_); }

  int paperBitmap() const { return sizetool::paperBitmap(type_); }
  int markBitmap() const;

  static const NumberField& rule(EditField field);

 private:
  std::string& slot(EditField field);

  PaperFields fields_;
  PaperType type_;
  bool editMode_, inches_, listFull_, addEnabled_;
  char sep_;
  unsigned codePage_;
};

}  // namespace tessel::sizetool

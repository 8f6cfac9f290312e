/*
 * Supplies the edit view's per-type layout and bitmap ids and keeps the view's working texts.
 * PaperEditForm copies the fields of an EditStart. Each keystroke or spin goes through the same
 * NumberField rules the terminal tool uses for its options, so a refused entry leaves the stored
 * text unchanged. The name is kept as UTF-16 and must fit the ANSI code page and kNameBytes.
 */
#include "sizetool/edit_form.h"

#include "platform/code_page.h"

namespace tessel::sizetool {

// The last value is the smallest length in thousandths of a millimetre, which lengthHint shows: 6
// mm for continuous and die-cut paper, 25.4 mm for marked paper.
TypeLayout typeLayout(PaperType type) {
  switch (type) {
    case PaperType::Continuous: return {false, false, false, false, false, false, 6000};
    case PaperType::DieCut: return {true, true, false, true, true, false, 6000};
    case PaperType::Marked: return {true, false, true, true, false, true, 25400};
  }
  return {};
}

int paperBitmap(PaperType type) {
  switch (type) {
    case PaperType::Continuous: return 132;
    case PaperType::DieCut: return 131;
    case PaperType::Marked: return 144;
  }
  return 131;
}

// A negative mark distance selects the second bitmap of each pair.
int markBitmap(PaperType type, bool negative) {
  if (type == PaperType::Marked) return negative ? 148 : 143;
  return negative ? 149 : 147;
}

const NumberField& PaperEditForm::rule(EditField field) {
  // Each rule is signed flag, typing limit, spin minimum and spin maximum, in thousandths of a
  // millimetre; only the mark distance may be negative.
  static const NumberField kWidth{false, 9999900, 12000, 104000}, kLength{false, 9999900, 6000, 1000000},
      kGap{false, 9999900, 2000, 1000000}, kMarkWidth{false, 9999900, 2000, 1000000},
      kMarkDistance{true, 9999900, -1000000, 1000000}, kMarginWidth{false, 9999900, 0, 104000},
      kMarginLength{false, 9999900, 0, 1000000};
  switch (field) {
    case EditField::Width: return kWidth;
    case EditField::Length: return kLength;
    case EditField::Gap: return kGap;
    case EditField::MarkWidth: return kMarkWidth;
    case EditField::MarkDistance: return kMarkDistance;
    case EditField::MarginWidth: return kMarginWidth;
    case EditField::MarginLength: return kMarginLength;
  }
  return kWidth;
}

// In edit mode the add button starts disabled; the first name change accepted by typeName enables
// it.
PaperEditForm::PaperEditForm(const EditStart& start, bool editMode, bool inches, char sep, bool listFull,
                             unsigned codePage)
    : fields_(start.fields),
      type_(start.type),
      editMode_(editMode),
      inches_(inches),
      listFull_(listFull),
      addEnabled_(!editMode),
      sep_(sep),
      codePage_(codePage) {}

std::string& PaperEditForm::slot(EditField field) {
  switch (field) {
    case EditField::Width: return fields_.width;
    case EditField::Length: return fields_.length;
    case EditField::Gap: return fields_.gap;
    case EditField::MarkWidth: return fields_.markWidth;
    case EditField::MarkDistance: return fields_.markDistance;
    case EditField::MarginWidth: return fields_.marginWidth;
    case EditField::MarginLength: return fields_.marginLength;
  }
  return fields_.width;
}

const std::string& PaperEditForm::text(EditField field) const { return const_cast<PaperEditForm*>(this)->slot(field); }

std::string PaperEditForm::nameText() const { return platform::utf16ToUtf8(fields_.name); }

// A name the code page cannot encode, or one longer than kNameBytes once encoded, is refused: the
// previous name comes back with the caret moved one place left.
Typed PaperEditForm::typeName(std::string_view after, int caret) {
  const std::u16string name = platform::utf8ToUtf16(after);
  const auto bytes = platform::toAnsi(name, codePage_);
  if (!bytes || bytes->size() > static_cast<std::size_t>(kNameBytes)) return undoTyping(nameText(), caret);
  fields_.name = name;
  addEnabled_ = true;
  return {std::string(after), caret, true};
}

Typed PaperEditForm::type(EditField field, std::string_view after, int caret) {
  std::string& s = slot(field);
  Typed t = typeNumber(s, after, caret, rule(field), inches_, sep_);
  s = t.text;
  return t;
}

const std::string& PaperEditForm::spin(EditField field, int direction) {
  std::string& s = slot(field);
  s = spinNumber(s, direction, rule(field), inches_, sep_);
  return s;
}

std::string PaperEditForm::widthHint() const { return rangeHint(12000, 104000, inches_, sep_); }

std::string PaperEditForm::lengthHint() const {
  return rangeHint(layout().lengthMinimumMm, 1000000, inches_, sep_);
}

int PaperEditForm::markBitmap() const {
  return sizetool::markBitmap(type_, parseThousandths(fields_.markDistance, sep_) < 0);
}

}  // namespace tessel::sizetool

/*
 * Qt view of the paper add and edit dialog built from template 129: seven numeric fields with spin
 * arrows and value labels, a name field, a type combo box and three pictures. PaperEditForm holds
 * the state and the rules. The view copies the form's texts into widgets, feeds typing and
 * spinning back to it, and enables or shows controls by the form's layout for the chosen type. Add
 * and overwrite pass the form's fields to PaperSession and close with the session's result only on
 * success. The advanced button runs CAdvanceDlg over the same session.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "qtui/spin_arrows.h"
#include "sizetool/views/dialogs.h"
#include "qtui/resource_dialogs.h"

namespace tessel::sizetool::views {
namespace {

// Control ids of one field's edit box, spin arrows, unit label and value label in template 129.
struct FieldIds {
  int edit, spin, unit, value;
};
FieldIds idsOf(EditField f) {
  switch (f) {
    case EditField::Width: return {1017, 1038, 1018, 1007};
    case EditField::Length: return {1019, 1039, 1020, 1008};
    case EditField::Gap: return {1023, 1041, 1024, 1012};
    case EditField::MarkWidth: return {1029, 1047, 1030, 1036};
    case EditField::MarkDistance: return {1031, 1048, 1032, 1035};
    case EditField::MarginWidth: return {1025, 1042, 1026, 1015};
    case EditField::MarginLength: return {1027, 1043, 1028, 1014};
  }
  return {};
}

// Controls whose top-left corners anchor the paper, mark and margins pictures in paintEvent.
constexpr int kPaperPlace = 1009, kMarkPlace = 1033, kMarginsPlace = 1010;

}  // namespace

// The form is built in the initializer list, before the body reads from it. It is told whether the
// session can no longer add, and gets the code page for checking names.
CNewLabelDlg::CNewLabelDlg(const Startup& startup, PaperSession& session, const EditStart& start, bool editMode,
                           QWidget* parent)
    : QDialog(parent),
      startup_(startup),
      session_(session),
      form_(start, editMode, startup.context.inches, startup.decimalSeparator, !session.canAdd(),
            startup.ansiCodePage),
      pictures_(*startup.resources) {
  const Resources& res = *startup.resources;
  controls_ = qtui::buildFromResources(*this, res, 129);
  setWindowTitle(QString::fromStdString(res.string(form_.captionString())));
  // Control 1046, wired to overwrite below, is shown only in edit mode.
  controls_.widget(1046)->setVisible(editMode);

  nameField()->setText(QString::fromStdString(form_.nameText()));
  connect(nameField(), &QLineEdit::textEdited, this, &CNewLabelDlg::onName);
  controls_.get<QLabel>(1044)->setText(QString::fromStdString(form_.widthHint()));
  for (EditField f : kEditFields) {
    const FieldIds ids = idsOf(f);
    controls_.get<QLabel>(ids.unit)->setText(QString::fromStdString(form_.unit()));
    field(f)->setText(QString::fromStdString(form_.text(f)));
    connect(field(f), &QLineEdit::textEdited, this, [this, f](const QString& t) { onTyped(f, t); });
    connect(controls_.get<qtui::SpinArrows>(ids.spin), &qtui::SpinArrows::stepped, this, [this, f](int d) {
      field(f)->setText(QString::fromStdString(form_.spin(f, d)));
      showValue(f);
    });
    showValue(f);
  }

  // Combo entries follow kTypeStrings, and kTypeOrder maps each index back to a type. The entry
  // matching the form's starting type becomes current.
  auto* types = controls_.get<QComboBox>(1054);
  for (std::size_t i = 0; i < kTypeStrings.size(); ++i) {
    types->addItem(QString::fromStdString(res.string(kTypeStrings[i])));
    if (kTypeOrder[i] == form_.type()) types->setCurrentIndex(static_cast<int>(i));
  }
  connect(types, &QComboBox::currentIndexChanged, this, [this](int i) {
    // Guards against index -1, which the combo box reports when it has no current item.
    if (i < 0 || i >= static_cast<int>(kTypeOrder.size())) return;
    form_.setType(kTypeOrder[static_cast<std::size_t>(i)]);
    applyType();
  });
  // The index was set before the signal was connected, so the starting layout must be applied
  // explicitly.
  applyType();

  auto* add = controls_.get<QPushButton>(1);
  // As in the advanced dialog, any connection from the template build is dropped so only onAdd
  // handles the button.
  add->disconnect(this);
  // This is the starting state. Afterwards only name edits re-evaluate it, in onName.
  add->setEnabled(form_.addEnabled());
  connect(add, &QPushButton::clicked, this, &CNewLabelDlg::onAdd);
  connect(controls_.get<QPushButton>(1046), &QPushButton::clicked, this, &CNewLabelDlg::onOverwrite);
  connect(controls_.get<QPushButton>(1034), &QPushButton::clicked, this, [this] {
    // The advanced dialog lives on the stack and is gone when the handler returns. Its result is
    // not used, because its own OK applies the changes to the session.
    CAdvanceDlg advanced(startup_, session_, this);
    runAdvanced(advanced);
  });
}

QLineEdit* CNewLabelDlg::field(EditField f) const { return controls_.get<QLineEdit>(idsOf(f).edit); }
QLineEdit* CNewLabelDlg::nameField() const { return controls_.get<QLineEdit>(1011); }

void CNewLabelDlg::applyType() {
  const TypeLayout l = form_.layout();
  // A field and its spin arrows are always enabled or disabled together.
  auto enable = [&](EditField f, bool on) {
    field(f)->setEnabled(on);
    controls_.widget(idsOf(f).spin)->setEnabled(on);
  };
  enable(EditField::Length, l.length);
  enable(EditField::Gap, l.gap);
  enable(EditField::MarkWidth, l.marks);
  enable(EditField::MarkDistance, l.marks);
  // Value labels are shown or hidden by their own layout flags, apart from enabling.
  controls_.widget(idsOf(EditField::Length).value)->setVisible(l.lengthLabel);
  controls_.widget(idsOf(EditField::Gap).value)->setVisible(l.gapLabel);
  controls_.widget(idsOf(EditField::MarkWidth).value)->setVisible(l.markLabels);
  controls_.widget(idsOf(EditField::MarkDistance).value)->setVisible(l.markLabels);
  controls_.get<QLabel>(1045)->setText(QString::fromStdString(form_.lengthHint()));
  // The pictures depend on the type, so the dialog is repainted.
  update();
}

void CNewLabelDlg::onName(const QString& text) {
  // The Add button is re-evaluated whether the name was accepted or written back.
  const Typed t = form_.typeName(text.toStdString(), nameField()->cursorPosition());
  if (!t.accepted) {
    nameField()->setText(QString::fromStdString(t.text));
    nameField()->setCursorPosition(t.caret);
  }
  controls_.widget(1)->setEnabled(form_.addEnabled());
}

void CNewLabelDlg::onTyped(EditField f, const QString& text) {
  QLineEdit* edit = field(f);
  const Typed t = form_.type(f, text.toStdString(), edit->cursorPosition());
  if (!t.accepted) {
    edit->setText(QString::fromStdString(t.text));
    edit->setCursorPosition(t.caret);
    return;
  }
  showValue(f);
}

void CNewLabelDlg::showValue(EditField f) {
  controls_.get<QLabel>(idsOf(f).value)->setText(QString::fromStdString(form_.valueLabel(f)));
  if (f == EditField::MarkDistance) update();  // the mark's picture follows the sign
}

void CNewLabelDlg::onAdd() {
  // On any other session result the dialog stays open with its fields as they are.
  if (session_.add(form_.fields(), form_.type(), form_.editMode()) == kResultAdded) done(kResultAdded);
}

void CNewLabelDlg::onOverwrite() {
  if (session_.overwrite(form_.fields(), form_.type()) == kResultOverwritten) done(kResultOverwritten);
}

void CNewLabelDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  // The paper and mark pictures follow the form's state. The margins picture is fixed.
  painter.drawPixmap(controls_.rect(kPaperPlace).topLeft(), pictures_.get(form_.paperBitmap()));
  painter.drawPixmap(controls_.rect(kMarkPlace).topLeft(), pictures_.get(form_.markBitmap()));
  painter.drawPixmap(controls_.rect(kMarginsPlace).topLeft(), pictures_.get(kMarginsBitmap));
}

void CNewLabelDlg::showEvent(QShowEvent* event) {
  // Only the first show places the dialog at the owner's client top-left. Later shows keep any
  // position the user chose.
  if (!placed_ && parentWidget()) move(parentWidget()->mapToGlobal(QPoint(0, 0)));
  placed_ = true;
  QDialog::showEvent(event);
}

}  // namespace tessel::sizetool::views

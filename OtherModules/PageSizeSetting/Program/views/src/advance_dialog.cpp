/*
 * Qt view of the advanced settings dialog built from template 134: three numeric fields with spin
 * arrows, an energy combo box and OK. Typing, spinning and the energy choice go to AdvancedForm,
 * which starts from the session list's working entry in the start-up unit and decimal separator.
 * OK hands the form to PaperSession::applyAdvanced, and the dialog closes only when that call
 * returns true.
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

// Control ids of one field's edit box, spin arrows and unit label in template 134.
struct AdvancedIds {
  int edit, spin, unit;
};
AdvancedIds idsOf(AdvancedField f) {
  switch (f) {
    case AdvancedField::ShiftWidth: return {1035, 1036, 1037};
    case AdvancedField::ShiftLength: return {1038, 1040, 1039};
    case AdvancedField::TearBar: return {1410, 1411, 1412};
  }
  return {};
}

}  // namespace

CAdvanceDlg::CAdvanceDlg(const Startup& startup, PaperSession& session, QWidget* parent)
    : QDialog(parent),
      session_(session),
      form_(session.list().working, startup.context.inches, startup.decimalSeparator),
      pictures_(*startup.resources) {
  controls_ = qtui::buildFromResources(*this, *startup.resources, 134);
  const QString hint = QString::fromStdString(form_.shiftHint());
  controls_.get<QLabel>(1045)->setText(hint);
  controls_.get<QLabel>(1046)->setText(hint);
  for (AdvancedField f : kAdvancedFields) {
    const AdvancedIds ids = idsOf(f);
    controls_.get<QLabel>(ids.unit)->setText(QString::fromStdString(form_.unit()));
    QLineEdit* edit = field(f);
    edit->setText(QString::fromStdString(form_.text(f)));
    // textEdited fires only for user edits, not for setText, so the corrections written back in
    // onTyped do not call it again.
    connect(edit, &QLineEdit::textEdited, this, [this, f](const QString& t) { onTyped(f, t); });
    connect(controls_.get<qtui::SpinArrows>(ids.spin), &qtui::SpinArrows::stepped, this, [this, f](int d) {
      field(f)->setText(QString::fromStdString(form_.spin(f, d)));
      showValue(f);
    });
    showValue(f);
  }
  auto* energy = controls_.get<QComboBox>(1029);
  for (int i = 0; i < kEnergyRanks; ++i) energy->addItem(QString::number(i));
  energy->setCurrentIndex(form_.energyIndex());
  connect(energy, &QComboBox::currentIndexChanged, this, [this](int i) { form_.setEnergyIndex(i); });

  auto* ok = controls_.get<QPushButton>(1);
  // Drops any connection from OK to this dialog made while the template was built, so only the
  // handler below can close it.
  ok->disconnect(this);
  connect(ok, &QPushButton::clicked, this, [this] {
    if (session_.applyAdvanced(form_)) accept();
  });
}

QLineEdit* CAdvanceDlg::field(AdvancedField f) const { return controls_.get<QLineEdit>(idsOf(f).edit); }

void CAdvanceDlg::onTyped(AdvancedField f, const QString& text) {
  QLineEdit* edit = field(f);
  // A rejected edit is undone by writing back the form's text and caret.
  const Typed t = form_.type(f, text.toStdString(), edit->cursorPosition());
  if (!t.accepted) {
    edit->setText(QString::fromStdString(t.text));
    edit->setCursorPosition(t.caret);
    return;
  }
  showValue(f);
}

void CAdvanceDlg::showValue(AdvancedField f) {
  // Only the two shift fields have a value label. TearBar maps to 0 and shows nothing.
  const int label = f == AdvancedField::ShiftWidth ? 1049 : f == AdvancedField::ShiftLength ? 1050 : 0;
  if (label) controls_.get<QLabel>(label)->setText(QString::fromStdString(form_.valueLabel(f)));
}

void CAdvanceDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // The reference picture is drawn after the base paint, at the top-left of control 1051's
  // rectangle.
  QPainter(this).drawPixmap(controls_.rect(1051).topLeft(), pictures_.get(kReferencePointBitmap));
}

void CAdvanceDlg::showEvent(QShowEvent* event) {
  // The first time, at the top-left corner of the owner's client area.
  if (!placed_ && parentWidget()) move(parentWidget()->mapToGlobal(QPoint(0, 0)));
  placed_ = true;
  QDialog::showEvent(event);
}

}  // namespace tessel::sizetool::views

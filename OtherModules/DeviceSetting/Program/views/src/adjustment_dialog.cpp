/*
 * A dialog that edits the Width, Length and Tear values through an AdjustmentSession, which holds
 * what each field shows. Each field's typing is filtered by the session, every text change is
 * copied into the session, spin arrows step the value there and write it back, and leaving a field
 * lets the session pull its text into limits. Read and Apply run the session's exchanges through
 * qtui::runBusy and then redisplay all three texts. Closing asks the session to close and only
 * logs a warning if that fails.
 */
#include "utility/views/adjustment_dialog.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QValidator>

#include "qtui/busy_call.h"
#include "qtui/resource_dialogs.h"
#include "qtui/spin_arrows.h"

namespace tessel::utility::views {
namespace {

// The arrays below are indexed by a field's own value, so Width, Length and Tear must convert to
// 0, 1 and 2. onApply reads invalidField() one-based against this list.
constexpr AdjustmentField kFields[] = {Width, Length, Tear};
constexpr int kEditIds[] = {1118, 1119, 1120};
constexpr int kSpinIds[] = {1124, 1125, 1126};
constexpr int kUnitIds[] = {1127, 1128, 1129};
// Width and Length take at most 6 characters and Tear at most 5.
constexpr int kMaxLength[] = {6, 6, 5};
constexpr int kRead = 1112, kApply = 1116, kClose = 1117;

// The session's input filter as the field's validator: a refused change is
// undone by the field itself, text and caret as they were.
class SessionFilter : public QValidator {
 public:
  SessionFilter(const AdjustmentSession& session, AdjustmentField f, QObject* parent)
      : QValidator(parent), session_(session), field_(f) {}
  // Only Acceptable or Invalid is returned, never Intermediate, so each partial text a user types
  // on the way to a value must itself pass acceptsText. The caret position is not used.
  State validate(QString& input, int&) const override {
    return session_.acceptsText(field_, input.toStdString()) ? Acceptable : Invalid;
  }

 private:
  // A reference, so the session must stay alive while the field can still validate.
  const AdjustmentSession& session_;
  AdjustmentField field_;
};

}  // namespace

CAdjustmentDlg::CAdjustmentDlg(const ViewContext& context, const std::string& printerName, QWidget* parent)
    : QDialog(parent),
      session_(context.session, context.paths, printerName, context.locale, context.ports) {
  // Template 134 creates the controls, so this must come before any field() or controls_ lookup
  // below.
  controls_ = qtui::buildFromResources(*this, *context.session.resources, 134);
  // The session is initialised before the fields are set up, so the first showTexts shows its
  // initial texts.
  session_.initialise();
  for (AdjustmentField f : kFields) {
    QLineEdit* edit = field(f);
    // setMaxLength comes before showTexts, so a longer session text would be cut by setText. The
    // cut text then reaches the session through textChanged.
    edit->setMaxLength(kMaxLength[f]);
    edit->setValidator(new SessionFilter(session_, f, edit));
    // Watched for FocusOut in eventFilter, which corrects the value when the user leaves the
    // field.
    edit->installEventFilter(this);
    // The session holds what the field shows, typed or set.
    connect(edit, &QLineEdit::textChanged, this, [this, f](const QString& text) { session_.setText(f, text.toStdString()); });
    // All three fields show the same unit label from the session.
    controls_.get<QLabel>(kUnitIds[f])->setText(QString::fromUtf8(session_.unitLabel()));
    connect(controls_.get<qtui::SpinArrows>(kSpinIds[f]), &qtui::SpinArrows::stepped, this, [this, f](int direction) {
      // A positive direction steps up, and zero or negative steps down. Setting the field's text
      // then passes the same text back to the session through textChanged.
      session_.step(f, direction > 0);
      field(f)->setText(QString::fromStdString(session_.text(f)));
    });
  }
  // Each setText here fires textChanged, so the session gets back the texts it just supplied.
  showTexts();
  connect(controls_.get<QPushButton>(kRead), &QPushButton::clicked, this, &CAdjustmentDlg::onRead);
  connect(controls_.get<QPushButton>(kApply), &QPushButton::clicked, this, &CAdjustmentDlg::onApply);
  // Close goes through reject(), as Escape and closing the window do, so all three close the
  // session.
  connect(controls_.get<QPushButton>(kClose), &QPushButton::clicked, this, &CAdjustmentDlg::reject);
}

CAdjustmentDlg::~CAdjustmentDlg() = default;

QLineEdit* CAdjustmentDlg::field(AdjustmentField f) const { return controls_.get<QLineEdit>(kEditIds[f]); }

void CAdjustmentDlg::showTexts() {
  for (AdjustmentField f : kFields) field(f)->setText(QString::fromStdString(session_.text(f)));
}

bool CAdjustmentDlg::eventFilter(QObject* watched, QEvent* event) {
  // While an exchange runs the session belongs to it (the disabled window
  // gives up its focus then, too).
  if (event->type() == QEvent::FocusOut && isEnabled())
    for (AdjustmentField f : kFields)
      if (watched == field(f)) correctOnLeave(f);
  // The event is always passed on, so the field still sees its own FocusOut.
  return QDialog::eventFilter(watched, event);
}

void CAdjustmentDlg::correctOnLeave(AdjustmentField f) {
  // A false result from correctLimits leaves the field and its focus alone.
  if (!session_.correctLimits(f)) return;
  QLineEdit* edit = field(f);
  edit->setText(QString::fromStdString(session_.text(f)));
  // The focus comes back once the change that took it away has ended.
  QTimer::singleShot(0, edit, [edit] {
    // If the dialog was hidden meanwhile, for example closed by the click that took the focus
    // away, no focus is reclaimed.
    if (!edit->isVisible()) return;
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
  });
}

void CAdjustmentDlg::onRead() {
  // The read's result is not checked. The texts are shown either way, so a failed read shows
  // whatever the session kept.
  qtui::runBusy(this, [this] { return session_.read(); });
  showTexts();
}

void CAdjustmentDlg::onApply() {
  const bool applied = qtui::runBusy(this, [this] { return session_.apply(); });
  showTexts();
  // invalidField is one-based. For example, 2 picks kFields[1], Length, and values outside 1 to 3
  // move no focus.
  const int invalid = session_.invalidField();
  if (!applied && invalid >= 1 && invalid <= 3) {
    QLineEdit* edit = field(kFields[invalid - 1]);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
  }
}

void CAdjustmentDlg::reject() {
  std::string error;
  // The dialog closes even when the session could not keep the texts. The failure is only logged.
  if (!session_.close(&error)) qWarning("QMV73ut: the adjustment texts were not kept: %s", error.c_str());
  QDialog::reject();
}

}  // namespace tessel::utility::views

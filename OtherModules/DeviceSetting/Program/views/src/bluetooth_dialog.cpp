/*
 * Two dialogs for a printer's Bluetooth settings. CPinConfDlg asks for a PIN to be typed again and
 * ends with the code confirmPin returns. CBluetoothDlg mirrors a BluetoothSession built over
 * BluetoothValues shared with its caller. Each command first copies the controls into the session
 * with takeValues, runs the session call through qtui::runBusy off the UI thread, then shows the
 * session's values again with showValues. Setting the PIN also hands the session a callback that
 * opens the confirmation on the UI thread while the worker waits for it. OK copies the values,
 * calls the session's ok and accepts.
 */
#include "utility/views/bluetooth_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>

#include "qtui/busy_call.h"
#include "qtui/resource_dialogs.h"

namespace tessel::utility::views {
namespace {

// Control ids in template 129. kAddress is a label the session fills and the user cannot edit.
constexpr int kPinMode = 1085, kPin = 1086, kEncryption = 1106, kDiscovery = 1082, kDeviceName = 1107,
              kAddress = 1081;
constexpr int kGetPinMode = 1087, kSetPin = 1088, kGetDeviceName = 1091, kSetDeviceName = 1092,
              kGetDiscovery = 1093, kSetDiscovery = 1094, kGetAddress = 1095, kOk = 1089;
// The confirmation field in template 131.
constexpr int kConfirmField = 1108;

// A field whose text is a secret: shown as dots, never copied or dragged
// out, kept from input methods' memories.
void makeSecret(QLineEdit* edit) {
  // A null field is skipped.
  if (edit) edit->setEchoMode(QLineEdit::Password);
}

}  // namespace

CPinConfDlg::CPinConfDlg(const ViewContext& context, std::string expected, QWidget* parent)
    : QDialog(parent), context_(context), expected_(std::move(expected)) {
  controls_ = qtui::buildFromResources(*this, *context.session.resources, 131);
  makeSecret(field());
  // Drops whatever this button had connected to the dialog, so the dialog ends only through onOk
  // with the confirmation result.
  auto* ok = controls_.get<QPushButton>(1);
  ok->disconnect(this);
  connect(ok, &QPushButton::clicked, this, &CPinConfDlg::onOk);
}

CPinConfDlg::~CPinConfDlg() = default;

QLineEdit* CPinConfDlg::field() const { return controls_.get<QLineEdit>(kConfirmField); }

// The dialog's result code is whatever confirmPin decides for the expected and typed PIN.
// confirm() compares it with kResultMatch.
void CPinConfDlg::onOk() { done(BluetoothSession::confirmPin(context_.session, expected_, field()->text().toStdString())); }

CBluetoothDlg::CBluetoothDlg(const ViewContext& context, const std::string& printerName, BluetoothValues& shared,
                             QWidget* parent)
    : QDialog(parent), context_(context), session_(context.session, printerName, shared) {
  controls_ = qtui::buildFromResources(*this, *context.session.resources, 129);
  const auto text = [&](int id) { return QString::fromStdString(context.session.string(id)); };
  // Index 1 of the PIN-mode list means PIN mode on. In the discovery list, index 0 means
  // discoverable, as takeValues and showValues both assume.
  controls_.get<QComboBox>(kPinMode)->addItems({text(1250), text(1251)});
  controls_.get<QComboBox>(kDiscovery)->addItems({text(1260), text(1261)});
  makeSecret(controls_.get<QLineEdit>(kPin));
  // The session's values are shown before the PIN-mode signal is connected, so the initial
  // setCurrentIndex does not write back into the session.
  showValues();
  connect(controls_.get<QComboBox>(kPinMode), &QComboBox::currentIndexChanged, this, [this](int index) {
    // pinModeOn is updated at once so enablePinFields reflects the new choice before any command
    // copies the controls.
    session_.pinModeOn = index == 1;
    enablePinFields();
  });

  // Buttons that run a session call with no arguments. Set PIN and OK have their own handlers.
  const std::pair<int, bool (BluetoothSession::*)()> commands[] = {
      {kGetPinMode, &BluetoothSession::getPinMode},       {kGetDeviceName, &BluetoothSession::getDeviceName},
      {kSetDeviceName, &BluetoothSession::setDeviceName}, {kGetDiscovery, &BluetoothSession::getDiscovery},
      {kSetDiscovery, &BluetoothSession::setDiscovery},   {kGetAddress, &BluetoothSession::getAddress}};
  for (const auto& [id, command] : commands)
    connect(controls_.get<QPushButton>(id), &QPushButton::clicked, this, [this, command = command] { runCommand(command); });
  connect(controls_.get<QPushButton>(kSetPin), &QPushButton::clicked, this, &CBluetoothDlg::onSetPin);
  connect(controls_.get<QPushButton>(kOk), &QPushButton::clicked, this, &CBluetoothDlg::onOk);
  controls_.widget(kOk)->setFocus();
}

CBluetoothDlg::~CBluetoothDlg() = default;

// The inverse of showValues for every editable control. The address label is never read back.
void CBluetoothDlg::takeValues() {
  session_.pinModeOn = controls_.get<QComboBox>(kPinMode)->currentIndex() == 1;
  session_.encryption = controls_.get<QCheckBox>(kEncryption)->isChecked();
  session_.pin = controls_.get<QLineEdit>(kPin)->text().toStdString();
  session_.deviceName = controls_.get<QLineEdit>(kDeviceName)->text().toStdString();
  session_.discoverable = controls_.get<QComboBox>(kDiscovery)->currentIndex() == 0;
}

void CBluetoothDlg::showValues() {
  controls_.get<QComboBox>(kPinMode)->setCurrentIndex(session_.pinModeOn ? 1 : 0);
  controls_.get<QCheckBox>(kEncryption)->setChecked(session_.encryption);
  controls_.get<QLineEdit>(kPin)->setText(QString::fromStdString(session_.pin));
  controls_.get<QLineEdit>(kDeviceName)->setText(QString::fromStdString(session_.deviceName));
  controls_.get<QComboBox>(kDiscovery)->setCurrentIndex(session_.discoverable ? 0 : 1);
  controls_.get<QLabel>(kAddress)->setText(QString::fromStdString(session_.address));
  enablePinFields();
}

void CBluetoothDlg::enablePinFields() {
  // The PIN field and encryption box are enabled together, as the session decides from its current
  // values.
  const bool on = session_.pinFieldsEnabled();
  controls_.widget(kPin)->setEnabled(on);
  controls_.widget(kEncryption)->setEnabled(on);
}

// Copying first sends what is on screen, and showing afterwards displays what the command read.
// The command's result is not used.
void CBluetoothDlg::runCommand(bool (BluetoothSession::*command)()) {
  takeValues();
  qtui::runBusy(this, [this, command] { return (session_.*command)(); });
  showValues();
}

void CBluetoothDlg::onSetPin() {
  takeValues();
  qtui::runBusy(this, [this] {
    // The session may call this callback from runBusy's worker or from the UI thread.
    return session_.setPin([this](const std::string& pin) {
      // Asked from the worker: the confirmation runs on the UI thread while
      // the worker waits for its answer.
      std::optional<std::string> typed;
      // A blocking queued call from the dialog's own thread would wait on itself forever, so that
      // case calls confirm directly.
      if (QThread::currentThread() == thread())
        typed = confirm(pin);
      else
        QMetaObject::invokeMethod(this, [&] { typed = confirm(pin); }, Qt::BlockingQueuedConnection);
      return typed;
    });
  });
  showValues();
}

std::optional<std::string> CBluetoothDlg::confirm(const std::string& pin) {
  // The window waits disabled behind a busy cursor; the confirmation (a
  // window of its own, so not disabled with it) is a question to the user,
  // not part of the wait.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  std::optional<std::string> typed;
  {
    CPinConfDlg dialog(context_, pin, this);
    // Only a matching confirmation returns the typed text. A cancel or mismatch returns an empty
    // optional to the session.
    if (runConfirmation(dialog) == CPinConfDlg::kResultMatch) typed = dialog.field()->text().toStdString();
  }
  QApplication::restoreOverrideCursor();
  return typed;
}

void CBluetoothDlg::onOk() {
  takeValues();
  // The result of ok() is not checked. The dialog is accepted either way.
  session_.ok();
  accept();
}

}  // namespace tessel::utility::views

/*
 * A maintenance window with three actions: a printer reset, a fixed command and the adjustment
 * dialog. The reset and the fixed command run through qtui::runBusy, which disables the window
 * while a worker thread talks to the printer, and closeEvent refuses to close during that time.
 * The session works on Bluetooth values shared with the main window. After this dialog returns,
 * the main window reads session().settingsRead() and values() from it.
 */
#include "utility/views/maintenance_dialog.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QShowEvent>

#include "qtui/busy_call.h"
#include "qtui/resource_dialogs.h"

namespace tessel::utility::views {
namespace {

constexpr int kReset = 1010, kFixedCommand = 1012, kAdjustment = 1130, kClose = 1089;

}  // namespace

CMaintenanceDlg::CMaintenanceDlg(const ViewContext& context, const std::string& printerName,
                                 BluetoothValues& shared, QWidget* parent)
    : QDialog(parent), context_(context), printerName_(printerName), session_(context.session, printerName, shared) {
  controls_ = qtui::buildFromResources(*this, *context.session.resources, 130);
  auto connectButton = [this](int id, void (CMaintenanceDlg::*slot)()) {
    // Buttons missing from the template are skipped, not connected.
    if (auto* b = controls_.get<QPushButton>(id)) connect(b, &QPushButton::clicked, this, slot);
  };
  connectButton(kReset, &CMaintenanceDlg::onReset);
  connectButton(kFixedCommand, &CMaintenanceDlg::onFixedCommand);
  connectButton(kAdjustment, &CMaintenanceDlg::onAdjustment);
  // Close always ends with result 0.
  if (auto* close = controls_.get<QPushButton>(kClose)) connect(close, &QPushButton::clicked, this, [this] { done(0); });
}

CMaintenanceDlg::~CMaintenanceDlg() = default;

void CMaintenanceDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Focus is set after the base showEvent, each time the window is shown.
  if (QWidget* close = controls_.widget(kClose)) close->setFocus();
}

void CMaintenanceDlg::closeEvent(QCloseEvent* event) {
  if (!isEnabled()) {  // a reset or the fixed command is running (qtui::runBusy)
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// The question comes first, then the reset and its 12-second wait: all off
// the UI thread, the window painted and waiting.
void CMaintenanceDlg::onReset() {
  qtui::runBusy(this, [this] { return session_.reset(); });
}

void CMaintenanceDlg::onFixedCommand() {
  qtui::runBusy(this, [this] { return session_.sendFixedCommand(); });
}

void CMaintenanceDlg::onAdjustment() {
  // The adjustment dialog is given only the printer name, not the shared Bluetooth values. It runs
  // through the runAdjustment hook.
  CAdjustmentDlg dialog(context_, printerName_, this);
  runAdjustment(dialog);
}

}  // namespace tessel::utility::views

// The maintenance dialog (template 130) over MaintenanceSession: the reset
// with its read-back, the fixed maintenance command and the print position
// adjustment dialog.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "qtui/dialog_template.h"
#include "utility/maintenance_session.h"
#include "utility/views/adjustment_dialog.h"
#include "utility/views/view_context.h"

namespace tessel::utility::views {

class CMaintenanceDlg : public QDialog {
  Q_OBJECT
 public:
  // `shared`: the main dialog's Bluetooth values, which a reset reads anew.
  CMaintenanceDlg(const ViewContext& context, const std::string& printerName, BluetoothValues& shared,
                  QWidget* parent = nullptr);
  ~CMaintenanceDlg() override;

  MaintenanceSession& session() { return session_; }
  const qtui::ControlMap& controls() const { return controls_; }
  // Runs the adjustment dialog; tests drive it here instead of by exec().
  std::function<int(CAdjustmentDlg&)> runAdjustment = [](CAdjustmentDlg& d) { return d.exec(); };

  // Close (1089), Escape and the window's close command.
  void reject() override { done(0); }

 protected:
  void showEvent(QShowEvent* event) override;
  // The window's close command waits while an exchange runs.
  void closeEvent(QCloseEvent* event) override;

 private:
  void onReset();
  void onFixedCommand();
  void onAdjustment();

  const ViewContext& context_;
  std::string printerName_;
  MaintenanceSession session_;
  qtui::ControlMap controls_;
};

}  // namespace tessel::utility::views

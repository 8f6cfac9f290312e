// The Bluetooth settings dialog (template 129) over BluetoothSession, and
// the PIN confirmation (template 131). Every Get and Set talks to the
// printer at once; OK copies the values back into the main dialog's.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

#include "qtui/dialog_template.h"
#include "utility/bluetooth_session.h"
#include "utility/views/view_context.h"

class QLineEdit;

namespace tessel::utility::views {

class CPinConfDlg : public QDialog {
  Q_OBJECT
 public:
  // `expected`: the PIN typed in the Bluetooth dialog (narrow text).
  CPinConfDlg(const ViewContext& context, std::string expected, QWidget* parent = nullptr);
  ~CPinConfDlg() override;

  const qtui::ControlMap& controls() const { return controls_; }
  QLineEdit* field() const;  // 1108, a password field

 private:
  const ViewContext& context_;
  std::string expected_;
  qtui::ControlMap controls_;
};

class CBluetoothDlg : public QDialog {
  Q_OBJECT
 public:
  // `shared`: the main dialog's Bluetooth values, read now, written by OK.
  CBluetoothDlg(const ViewContext& context, const std::string& printerName, BluetoothValues& shared,
                QWidget* parent = nullptr);
  ~CBluetoothDlg() override;

  BluetoothSession& session() { return session_; }
  const qtui::ControlMap& controls() const { return controls_; }
  // Runs the PIN confirmation; tests drive it here instead of by exec().
  std::function<int(CPinConfDlg&)> runConfirmation = [](CPinConfDlg& d) { return d.exec(); };

 private:
  const ViewContext& context_;
  BluetoothSession session_;
  qtui::ControlMap controls_;
};

}  // namespace tessel::utility::views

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
  // Results: 1 the PIN typed again matches, 0 it differs (message 3002),
  // kResultCancel cancelled.
  static constexpr int kResultMatch = 1, kResultDiffers = 0, kResultCancel = 2;

  // `expected`: the PIN typed in the Bluetooth dialog (narrow text).
  CPinConfDlg(const ViewContext& context, std::string expected, QWidget* parent = nullptr);
  ~CPinConfDlg() override;

  const qtui::ControlMap& controls() const { return controls_; }
  QLineEdit* field() const;  // 1108, a password field

  void reject() override { done(kResultCancel); }

 private Q_SLOTS:
  void onOk();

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

  // Escape and the window's close command act as OK.
  void reject() override { onOk(); }

 private Q_SLOTS:
  void onOk();

 private:
  // The controls' values into the session, and the session's back.
  void takeValues();
  void showValues();
  void enablePinFields();
  // One Get or Set off the UI thread; the controls show what it left.
  void runCommand(bool (BluetoothSession::*command)());
  void onSetPin();
  // The PIN confirmation, on the UI thread: the text typed again when it
  // matched, nothing otherwise.
  std::optional<std::string> confirm(const std::string& pin);

  const ViewContext& context_;
  BluetoothSession session_;
  qtui::ControlMap controls_;
};

}  // namespace tessel::utility::views

// The settings utility's main dialog (template 102) over MainSession: ten
// setting rows (a check box that enables its list), Get, Apply, export,
// import, the settings command file, the Bluetooth and maintenance dialogs
// and the about box. The view only maps its widgets to the session; every
// exchange with the printer runs off the UI thread (qtui::runBusy).
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "qtui/dialog_template.h"
#include "utility/main_session.h"
#include "utility/views/about_dialog.h"
#include "utility/views/bluetooth_dialog.h"
#include "utility/views/maintenance_dialog.h"
#include "utility/views/view_context.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace tessel::utility::views {

// Control ids of a row: its check box and its list.
struct RowControls {
  int check;
  int list;
};
const RowControls& rowControls(std::size_t row);

class CtesselutilDlg : public QDialog {
  Q_OBJECT
 public:
  // Result of the cancel command (control 2): the configuration is not written.
  static constexpr int kResultCancelled = 2;

  CtesselutilDlg(const ViewContext& context, const std::string& printerName, QWidget* parent = nullptr);
  ~CtesselutilDlg() override;

  // Initialisation: the configuration (false after "Config file not
  // found.": the program ends), the rows from it, the window shown, then
  // the printer's values read while the window waits.
  bool initialise();

  MainSession& session() { return session_; }
  const qtui::ControlMap& controls() const { return controls_; }
  QCheckBox* rowCheck(std::size_t row) const;
  QComboBox* rowList(std::size_t row) const;
  QPushButton* button(int id) const;

  // The file choices and the other dialogs, replaceable by tests. An empty
  // file name means the user cancelled.
  std::function<QString()> chooseExportFile;
  std::function<QString()> chooseImportFile;
  std::function<QString()> chooseCommandFile;
  std::function<int(CBluetoothDlg&)> runBluetooth = [](CBluetoothDlg& d) { return d.exec(); };
  std::function<int(CMaintenanceDlg&)> runMaintenance = [](CMaintenanceDlg& d) { return d.exec(); };
  std::function<int(CAboutDlg&)> runAbout = [](CAboutDlg& d) { return d.exec(); };

  // The about box, from the dialog's own menu (string 101).
  void showAbout();
  // The cancel command: ends the dialog without writing the configuration.
  void cancel() { done(kResultCancelled); }
  // Close (1008), Escape and the window's close command: the configuration
  // is written, then the dialog ends with 0.
  void reject() override { closeAndSave(); }

  // The controls from the session's rows and Bluetooth flag.
  void showRows();

 protected:
  // The window's close command waits while an exchange runs.
  void closeEvent(QCloseEvent* event) override;

 private:
  void closeAndSave();
  void onGet();
  void onApply();
  void onExport();
  void onImport();
  void onSaveCommand();
  void onBluetooth();
  void onMaintenance();
  QString chooseFile(bool save, int title, int filter, const char* suffix);

  const ViewContext& context_;
  MainSession session_;
  qtui::ControlMap controls_;
};

}  // namespace tessel::utility::views

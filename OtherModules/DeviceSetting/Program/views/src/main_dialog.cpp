/*
 * The main window of the settings utility. It has ten rows, each a check box that enables a list
 * of values, and every row is mirrored into a session that owns the configuration and talks to the
 * printer. The constructor builds template 102, fills the lists, wires controls to the session and
 * buttons to handlers. initialise() must follow: it opens the configuration, shows the window and
 * reads the printer. Each handler calls the session and then showRows to redisplay. File choices
 * go through replaceable function members, and sub-dialogs go through run hooks (runBluetooth,
 * runMaintenance, runAbout), so both can be swapped without opening real windows.
 */
#include "utility/views/main_dialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QIcon>
#include <QPushButton>
#include <QSignalBlocker>

#include "qtui/busy_call.h"
#include "qtui/resource_dialogs.h"
#include "utility/startup.h"

namespace tessel::utility::views {
namespace {

// Control ids in template 102. kCancel is id 2.
constexpr int kPrinterName = 1000, kExport = 1001, kImport = 1002, kBluetooth = 1003, kGet = 1004,
              kCheckAll = 1006, kUncheckAll = 1007, kClose = 1008, kApply = 1009, kMaintenance = 1095,
              kSaveCommand = 1111, kCancel = 2;

// In row order: "Command", "Density", "Quality", "Jpeg", "Clear",
// "TestPrint", "Cover", "AutoOn", "AutoOff", "Wireless".
constexpr RowControls kRows[kRowCount] = {{1016, 1024}, {1013, 1021}, {1114, 1115}, {1019, 1027}, {1020, 1028},
                                          {1046, 1052}, {1048, 1054}, {1015, 1023}, {1100, 1101}, {1047, 1053}};

}  // namespace

// The row is not range-checked and must be below kRowCount.
const RowControls& rowControls(std::size_t row) { return kRows[row]; }

CtesselutilDlg::CtesselutilDlg(const ViewContext& context, const std::string& printerName, QWidget* parent)
    : QDialog(parent), context_(context), session_(context.session, context.paths, printerName) {
  const Resources& res = *context.session.resources;
  controls_ = qtui::buildFromResources(*this, res, 102);
  setWindowTitle(QString::fromStdString(context.session.title));
  QIcon icon;
  // Icon 128 is added at 16 and 32 pixels where the resources have that size. Missing sizes are
  // skipped.
  for (int size : {16, 32})
    if (const auto* image = res.icon(128, size)) icon.addPixmap(QPixmap::fromImage(qtui::imageOf(*image)));
  setWindowIcon(icon);

  // The window menu's about item: here the dialog's own menu.
  if (const auto text = aboutMenuText(res)) {
    auto* about = new QAction(QString::fromStdString(*text), this);
    connect(about, &QAction::triggered, this, &CtesselutilDlg::showAbout);
    addAction(about);
    // The about item appears as the dialog's context menu.
    setContextMenuPolicy(Qt::ActionsContextMenu);
  }

  // The lists; a row's check box enables its list.
  const RowLists& lists = session_.lists();
  for (std::size_t r = 0; r < kRowCount; ++r) {
    QComboBox* list = rowList(r);
    // Entries are added in order, so a list index is the entry index that the session's select and
    // selection use.
    for (const std::string& entry : lists.entries[r]) list->addItem(QString::fromStdString(entry));
    connect(rowCheck(r), &QCheckBox::toggled, this, [this, r](bool on) {
      session_.setChecked(r, on);
      rowList(r)->setEnabled(on);
    });
    // Every index change goes to the session, including ones made from code, except those made
    // while showRows blocks signals.
    connect(list, &QComboBox::currentIndexChanged, this, [this, r](int index) { session_.select(r, index); });
  }
  // The printer-name list holds just this one name. A template without it is tolerated.
  if (auto* name = controls_.get<QComboBox>(kPrinterName)) name->addItem(QString::fromStdString(printerName));

  auto on = [this](int id, void (CtesselutilDlg::*slot)()) { connect(button(id), &QPushButton::clicked, this, slot); };
  on(kExport, &CtesselutilDlg::onExport);
  on(kImport, &CtesselutilDlg::onImport);
  on(kBluetooth, &CtesselutilDlg::onBluetooth);
  on(kGet, &CtesselutilDlg::onGet);
  on(kApply, &CtesselutilDlg::onApply);
  on(kMaintenance, &CtesselutilDlg::onMaintenance);
  on(kSaveCommand, &CtesselutilDlg::onSaveCommand);
  on(kClose, &CtesselutilDlg::closeAndSave);
  // showRows blocks the row signals, so it applies the session's new check state to the lists
  // directly.
  connect(button(kCheckAll), &QPushButton::clicked, this, [this] {
    session_.checkAll(true);
    showRows();
  });
  connect(button(kUncheckAll), &QPushButton::clicked, this, [this] {
    session_.checkAll(false);
    showRows();
  });
  if (QPushButton* cancelButton = button(kCancel)) {
    // The template's earlier connections from Cancel to this dialog are dropped, so Cancel ends
    // only through cancel(), which does not save.
    cancelButton->disconnect(this);
    connect(cancelButton, &QPushButton::clicked, this, &CtesselutilDlg::cancel);
  }

  // Replaceable members. Each passes a title string id, a filter string id and a default suffix.
  // Export and import share filter 2100.
  chooseExportFile = [this] { return chooseFile(true, 2102, 2100, "dat"); };
  chooseImportFile = [this] { return chooseFile(false, 2101, 2100, "dat"); };
  chooseCommandFile = [this] { return chooseFile(true, 2103, 2150, "bin"); };
}

CtesselutilDlg::~CtesselutilDlg() = default;

QCheckBox* CtesselutilDlg::rowCheck(std::size_t row) const { return controls_.get<QCheckBox>(kRows[row].check); }
QComboBox* CtesselutilDlg::rowList(std::size_t row) const { return controls_.get<QComboBox>(kRows[row].list); }
QPushButton* CtesselutilDlg::button(int id) const { return controls_.get<QPushButton>(id); }

bool CtesselutilDlg::initialise() {
  // Returns false without ever showing the window when the configuration cannot be opened.
  if (!session_.openConfiguration()) return false;
  // The configuration's values are shown before the window appears, and the printer's values
  // replace them after readAtStart.
  showRows();
  show();
  qtui::runBusy(this, [this] { session_.readAtStart(); });
  showRows();
  // Focus starts on Close.
  button(kClose)->setFocus();
  return true;
}

void CtesselutilDlg::showRows() {
  for (std::size_t r = 0; r < kRowCount; ++r) {
    QCheckBox* check = rowCheck(r);
    QComboBox* list = rowList(r);
    // With signals blocked, setChecked and setCurrentIndex do not fire the handlers that would
    // write back into the session, so the enabled state is set here too.
    const QSignalBlocker quietCheck(check), quietList(list);
    check->setChecked(session_.checked(r));
    list->setCurrentIndex(session_.selection(r));
    list->setEnabled(session_.checked(r));
  }
  button(kBluetooth)->setEnabled(session_.bluetoothEnabled());
}

// qtui::runBusy disables the window while the session works on another
// thread; closing then would write the configuration under it.
void CtesselutilDlg::closeEvent(QCloseEvent* event) {
  if (!isEnabled()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void CtesselutilDlg::closeAndSave() {
  std::string error;
  // A failed write is reported only when a message-box service is present. The dialog ends with
  // result 0 in both cases, unlike cancel().
  if (!session_.close(&error) && context_.session.boxes)
    context_.session.boxes->show({"The printer's configuration file could not be written: " + error,
                                  context_.session.title, platform::MessageIcon::Error,
                                  platform::MessageButtons::Ok});
  done(0);
}

void CtesselutilDlg::onGet() {
  qtui::runBusy(this, [this] { return session_.get(); });
  showRows();
}

void CtesselutilDlg::onApply() {
  qtui::runBusy(this, [this] { return session_.apply(); });
  showRows();  // the printer may have kept another command mode
}

// A save dialog starts at the program's name and asks before overwriting
// (Qt's default); an open dialog starts empty.
QString CtesselutilDlg::chooseFile(bool save, int title, int filter, const char* suffix) {
  const auto& s = context_.session;
  QFileDialog dialog(this, QString::fromStdString(s.string(title)), QString(),
                     qtui::fileDialogFilter(s.string(filter)));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QString::fromLatin1(suffix));
  // A save proposes the program file's stem. For example, a program path ending in "tool.exe"
  // suggests "tool", and the dialog adds ".dat" or ".bin".
  if (save) dialog.selectFile(QString::fromStdString(context_.paths.program.stem().string()));
  // Returns an empty string when the choice is cancelled, which every caller takes as "do
  // nothing".
  return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                 : QString();
}

void CtesselutilDlg::onExport() {
  const QString file = chooseExportFile();
  // Only the session reports how the export went. The rows do not change, so they are not redrawn.
  if (!file.isEmpty()) session_.exportTo(file.toStdString());
}

void CtesselutilDlg::onImport() {
  const QString file = chooseImportFile();
  if (file.isEmpty()) return;
  session_.importFrom(file.toStdString());
  // An import can change checks and selections, so the rows are redrawn.
  showRows();
}

void CtesselutilDlg::onSaveCommand() {
  const QString file = chooseCommandFile();
  if (!file.isEmpty()) session_.saveCommandFile(file.toStdString());
}

void CtesselutilDlg::onBluetooth() {
  // The Bluetooth dialog works on the session's own Bluetooth values by reference. Its outcome is
  // not checked.
  CBluetoothDlg dialog(context_, session_.printerName(), session_.bluetooth(), this);
  runBluetooth(dialog);
}

void CtesselutilDlg::onMaintenance() {
  CMaintenanceDlg dialog(context_, session_.printerName(), session_.bluetooth(), this);
  runMaintenance(dialog);
  // The rows take the maintenance session's values only if it read settings, and only after that
  // dialog has returned.
  if (dialog.session().settingsRead()) {
    session_.showReadValues(dialog.session().values());
    showRows();
  }
}

void CtesselutilDlg::showAbout() {
  CAboutDlg dialog(context_, this);
  runAbout(dialog);
}

}  // namespace tessel::utility::views

/*
 * Builds the main paper list dialog from resource template 102, connects its list and buttons to a
 * PaperSession, and keeps the widgets in step with that session. Each handler asks the session to
 * change state and then calls refresh. refresh refills the list, restores the session's selection
 * without emitting row signals, and recomputes the labels and button states in showSelection. The
 * file pickers and the runEdit, runAbout and runRegister members are called instead of running
 * sub-dialogs directly, so a caller can replace them. After an edit, the session's selection is
 * put back unless the edit dialog added or overwrote a paper.
 */
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "platform/child_process.h"
#include "sizetool/views/dialogs.h"
#include "qtui/resource_dialogs.h"

namespace tessel::sizetool::views {
namespace {

// Control ids inside template 102; templatesComplete checks for this same set, so a template
// lacking one of them is caught before the dialog is built.
constexpr int kList = 1000, kNew = 1001, kEdit = 1002, kDelete = 1003, kExport = 1004, kImport = 1005,
              kRegister = 1013, kSaveCommand = 1014, kExit = 1;

}  // namespace

CRadediroDlg::CRadediroDlg(const Startup& startup, PaperSession& session, QWidget* parent)
    : QDialog(parent), startup_(startup), session_(session) {
  const Resources& res = *startup.resources;
  controls_ = qtui::buildFromResources(*this, res, 102);
  setWindowTitle(QString::fromStdString(res.string(100)));
  // The window icon is set only when the resources hold icon 128 at size 32; otherwise the
  // platform default stays.
  if (const Image* icon = res.icon(128, 32)) setWindowIcon(QPixmap::fromImage(qtui::imageOf(*icon)));

  // Returns an empty string when the user cancels, which onExport treats as doing nothing.
  chooseFolder = [this, &res] {
    return QFileDialog::getExistingDirectory(this, QString::fromStdString(res.string(301)), QString(),
                                             QFileDialog::ShowDirsOnly);
  };
  // AnyFile in open mode lets the user type a name that does not exist yet; a typed name without
  // an extension gets ".txt". Cancelling or selecting nothing returns an empty string.
  chooseImportFile = [this, &res] {
    QFileDialog dialog(this, QString::fromStdString(res.string(302)), QString(), qtui::fileDialogFilter(res.string(311)));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
  };

  // A save dialog that suggests the running program's file name without its extension, so a
  // program named "tool" proposes "tool.bin".
  chooseCommandFile = [this, &res] {
    QFileDialog dialog(this, QString::fromStdString(res.string(2100)), QString(), qtui::fileDialogFilter(res.string(2110)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("bin"));
    dialog.selectFile(QString::fromStdString(platform::currentProgramPath().stem().string()));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
  };

  auto button = [this](int id) { return controls_.get<QPushButton>(id); };
  // currentRowChanged reports -1 when the list has no current row; that case is ignored so the
  // session keeps its selection. fillList and refresh block this signal, so it fires only on other
  // row changes.
  connect(controls_.get<QListWidget>(kList), &QListWidget::currentRowChanged, this, [this](int row) {
    if (row < 0) return;
    session_.select(row);
    showSelection();
  });
  connect(button(kNew), &QPushButton::clicked, this, &CRadediroDlg::onNew);
  connect(button(kEdit), &QPushButton::clicked, this, &CRadediroDlg::onEdit);
  connect(button(kDelete), &QPushButton::clicked, this, &CRadediroDlg::onDelete);
  connect(button(kExport), &QPushButton::clicked, this, &CRadediroDlg::onExport);
  connect(button(kImport), &QPushButton::clicked, this, &CRadediroDlg::onImport);
  // Removes any existing connection from the exit button to this dialog, so a click reaches only
  // onExit, which calls session_.exit before accept.
  button(kExit)->disconnect(this);
  connect(button(kExit), &QPushButton::clicked, this, &CRadediroDlg::onExit);
  // The window menu's About item: here the dialog's own menu.
  auto* about = new QAction(QString::fromStdString(res.string(101)), this);
  connect(about, &QAction::triggered, this, &CRadediroDlg::showAbout);
  addAction(about);
  // With this policy, a right-click on the dialog lists its actions, here only the About item.
  setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(button(kRegister), &QPushButton::clicked, this, &CRadediroDlg::onRegister);
  connect(button(kSaveCommand), &QPushButton::clicked, this, &CRadediroDlg::onSaveCommand);
  // Runs last so every connection exists before the list and buttons are first filled.
  refresh();
}

void CRadediroDlg::fillList() {
  auto* list = controls_.get<QListWidget>(kList);
  // Without the blocker, clear and the first addItem would emit row changes (-1, then 0) and move
  // the session's selection.
  const QSignalBlocker quiet(list);
  list->clear();
  for (int i = 0; i < session_.count(); ++i) list->addItem(QString::fromStdString(session_.nameOf(i)));
}

void CRadediroDlg::showSelection() {
  // Both Edit and Delete follow canEditSelected. Register needs at least one paper and a non-empty
  // printer name from start-up; Save Command needs only a paper.
  const PaperDetails d = session_.details();
  controls_.get<QLabel>(1007)->setText(QString::fromStdString(d.width));
  controls_.get<QLabel>(1008)->setText(QString::fromStdString(d.length));
  controls_.get<QLabel>(1090)->setText(QString::fromStdString(d.energy));
  controls_.widget(kEdit)->setEnabled(session_.canEditSelected());
  controls_.widget(kDelete)->setEnabled(session_.canEditSelected());
  controls_.widget(kNew)->setEnabled(session_.canAdd());
  const bool any = session_.count() > 0;
  controls_.widget(kRegister)->setEnabled(any && !startup_.context.printerName.empty());
  controls_.widget(kSaveCommand)->setEnabled(any);
}

void CRadediroDlg::refresh() {
  fillList();
  auto* list = controls_.get<QListWidget>(kList);
  // An empty list keeps no current row, and showSelection still runs to disable the buttons that
  // need a paper.
  if (session_.count() > 0) {
    // Blocked so that restoring the row does not call session_.select again through the row slot.
    const QSignalBlocker quiet(list);
    list->setCurrentRow(session_.selected());
  }
  showSelection();
}

void CRadediroDlg::runEditDialog(const EditStart& start, bool editMode) {
  // Taken before beginNew or beginEdit has run the dialog, so a cancelled New (result Rejected)
  // returns to this row.
  const int before = session_.selected();
  CNewLabelDlg dialog(startup_, session_, start, editMode, this);
  const int result = runEdit(dialog);
  // Only an add or an overwrite changes the list; otherwise the working
  // record goes back to the selected paper.
  if (result != kResultAdded && result != kResultOverwritten) session_.select(before);
  // Runs whatever the result, so an added paper appears and becomes the current row, as the
  // session now selects it.
  refresh();
}

// New opens the edit dialog in add mode (false) and Edit in overwrite mode (true); the starting
// values come from the session.
void CRadediroDlg::onNew() { runEditDialog(session_.beginNew(), false); }
void CRadediroDlg::onEdit() { runEditDialog(session_.beginEdit(), true); }

void CRadediroDlg::onDelete() {
  session_.removeSelected();
  // The row shown afterwards is the session's new selection; after deleting the last row, that is
  // the row before it.
  refresh();
}

void CRadediroDlg::onExport() {
  const QString folder = chooseFolder();
  // An empty folder means cancel, so nothing is exported.
  if (!folder.isEmpty()) session_.exportTo(folder.toStdString());
}

void CRadediroDlg::onImport() {
  const QString file = chooseImportFile();
  if (file.isEmpty()) return;
  const ImportOutcome outcome = session_.importFrom(file.toStdString());
  // CloseTool ends the whole dialog with kResultFilesMissing instead of refreshing the list.
  if (outcome == ImportOutcome::CloseTool) {
    done(kResultFilesMissing);
    return;
  }
  refresh();
}

void CRadediroDlg::showAbout() {
  QDialog dialog(this);
  const qtui::ControlMap controls = qtui::buildFromResources(dialog, *startup_.resources, 100);
  // Label 1048 is optional in template 100, so the version text is set only when that label
  // exists.
  if (auto* version = controls.get<QLabel>(1048))
    version->setText(QString::fromStdString(aboutBox(*startup_.resources).versionLine));
  runAbout(dialog);
}

void CRadediroDlg::onRegister() {
  // makePrinterData yields an optional path; when it has none, the register dialog receives an
  // empty path.
  const auto data = session_.makePrinterData();
  const QListWidgetItem* item = controls_.get<QListWidget>(kList)->currentItem();
  // With no current row the paper name passed on is empty.
  CRegPaperDlg dialog(startup_, session_, data.value_or(std::filesystem::path()), item ? item->text() : QString(),
                      this);
  runRegister(dialog);
}

void CRadediroDlg::onSaveCommand() {
  const QString target = chooseCommandFile();
  if (target.isEmpty()) return;
  const auto data = session_.makePrinterData();
  // Uses the same printer data as registration, with the same empty-path fallback, written to the
  // chosen file.
  session_.saveCommand(data.value_or(std::filesystem::path()), target.toStdString());
}

void CRadediroDlg::onExit() {
  // Lets the session finish first; the tests show a restart message after an add and none after a
  // delete.
  session_.exit();
  accept();
}

}  // namespace tessel::sizetool::views

/*
 * Confirms and performs registration of one paper's data file on the start-up printer. Template
 * 145 shows the printer name and the paper name, and button 1 is rewired to call registerOnPrinter
 * through a PrinterPort opened on that printer name. The dialog closes with Accepted on success
 * and Rejected on failure.
 */
#include <QLabel>
#include <QPushButton>

#include "sizetool/printer_port.h"
#include "sizetool/views/dialogs.h"
#include "qtui/resource_dialogs.h"

namespace tessel::sizetool::views {

CRegPaperDlg::CRegPaperDlg(const Startup& startup, PaperSession& session, std::filesystem::path dataFile,
                           const QString& paperName, QWidget* parent)
    : QDialog(parent), startup_(startup), session_(session), dataFile_(std::move(dataFile)) {
  controls_ = qtui::buildFromResources(*this, *startup.resources, 145);
  controls_.get<QLabel>(1058)->setText(QString::fromStdString(startup.context.printerName));
  controls_.get<QLabel>(1057)->setText(paperName);
  auto* run = controls_.get<QPushButton>(1);
  // Drops the template's own connection from button 1 to this dialog, so the click runs only the
  // registration below.
  run->disconnect(this);
  connect(run, &QPushButton::clicked, this, [this] {
    PrinterPort port(startup_.context.printerName);
    // The dialog closes whatever the outcome; the message said it.
    done(session_.registerOnPrinter(dataFile_, port) ? QDialog::Accepted : QDialog::Rejected);
  });
}

void CRegPaperDlg::showEvent(QShowEvent* event) {
  // placed_ lets the first show put the dialog at the parent's top-left corner; later shows keep
  // wherever the user moved it.
  if (!placed_ && parentWidget()) move(parentWidget()->mapToGlobal(QPoint(0, 0)));
  placed_ = true;
  QDialog::showEvent(event);
}

}  // namespace tessel::sizetool::views

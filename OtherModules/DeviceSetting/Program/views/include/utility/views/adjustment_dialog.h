// The print position adjustment dialog (template 134) over AdjustmentSession:
// three fields in millimetres or inches with their spin arrows, Read, Apply
// and Close.
#pragma once

#include <QDialog>

#include <string>

#include "qtui/dialog_template.h"
#include "utility/views/view_context.h"

class QLineEdit;

namespace tessel::utility::views {

class CAdjustmentDlg : public QDialog {
  Q_OBJECT
 public:
  CAdjustmentDlg(const ViewContext& context, const std::string& printerName, QWidget* parent = nullptr);
  ~CAdjustmentDlg() override;

  AdjustmentSession& session() { return session_; }
  const qtui::ControlMap& controls() const { return controls_; }
  QLineEdit* field(AdjustmentField f) const;

  // Close, Escape and the window's close command: the texts are kept in the
  // printer's configuration file.
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private Q_SLOTS:
  void onRead();
  void onApply();

 private:
  // The session's texts into the fields (which keep the session's texts
  // as they change).
  void showTexts();
  void correctOnLeave(AdjustmentField f);

  AdjustmentSession session_;
  qtui::ControlMap controls_;
};

}  // namespace tessel::utility::views

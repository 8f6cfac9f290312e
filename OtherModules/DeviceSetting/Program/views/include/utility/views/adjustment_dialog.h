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

 private:
  AdjustmentSession session_;
  qtui::ControlMap controls_;
};

}  // namespace tessel::utility::views

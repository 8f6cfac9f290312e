// The about box (template 100): the version line and the copyright notice.
#pragma once

#include <QDialog>

#include "qtui/dialog_template.h"
#include "utility/views/view_context.h"

namespace tessel::utility::views {

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(const ViewContext& context, QWidget* parent = nullptr);
  ~CAboutDlg() override;

  const qtui::ControlMap& controls() const { return controls_; }

 private:
  qtui::ControlMap controls_;
};

}  // namespace tessel::utility::views

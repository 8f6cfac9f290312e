#include "utility/views/adjustment_dialog.h"

#include <QLineEdit>

#include "qtui/resource_dialogs.h"

namespace tessel::utility::views {

CAdjustmentDlg::CAdjustmentDlg(const ViewContext& context, const std::string& printerName, QWidget* parent)
    : QDialog(parent),
      session_(context.session, context.paths, printerName, context.locale, context.ports) {
  controls_ = qtui::buildFromResources(*this, *context.session.resources, 134);
}

CAdjustmentDlg::~CAdjustmentDlg() = default;

QLineEdit* CAdjustmentDlg::field(AdjustmentField f) const {
  static constexpr int kIds[] = {1118, 1119, 1120};
  return controls_.get<QLineEdit>(kIds[f]);
}

}  // namespace tessel::utility::views

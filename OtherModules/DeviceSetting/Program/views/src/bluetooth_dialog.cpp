#include "utility/views/bluetooth_dialog.h"

#include <QLineEdit>

#include "qtui/resource_dialogs.h"

namespace tessel::utility::views {

CPinConfDlg::CPinConfDlg(const ViewContext& context, std::string expected, QWidget* parent)
    : QDialog(parent), context_(context), expected_(std::move(expected)) {
  controls_ = qtui::buildFromResources(*this, *context.session.resources, 131);
  if (QLineEdit* pin = field()) pin->setEchoMode(QLineEdit::Password);
}

CPinConfDlg::~CPinConfDlg() = default;

QLineEdit* CPinConfDlg::field() const { return controls_.get<QLineEdit>(1108); }

CBluetoothDlg::CBluetoothDlg(const ViewContext& context, const std::string& printerName, BluetoothValues& shared,
                             QWidget* parent)
    : QDialog(parent), context_(context), session_(context.session, printerName, shared) {
  controls_ = qtui::buildFromResources(*this, *context.session.resources, 129);
}

CBluetoothDlg::~CBluetoothDlg() = default;

}  // namespace tessel::utility::views

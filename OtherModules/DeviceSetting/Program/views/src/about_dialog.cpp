/*
 * Builds the about box from dialog template 100 in the shared resources, then fills labels 1075
 * and 1076 with the formatted version and notice.
 */
#include "utility/views/about_dialog.h"

#include <QLabel>

#include "qtui/resource_dialogs.h"
#include "utility/startup.h"

namespace tessel::utility::views {

CAboutDlg::CAboutDlg(const ViewContext& context, QWidget* parent) : QDialog(parent) {
  const Resources& res = *context.session.resources;
  controls_ = qtui::buildFromResources(*this, res, 100);
  const AboutBox box = aboutBox(res);
  // A template lacking either label leaves that text unset instead of failing.
  if (auto* version = controls_.get<QLabel>(1075)) version->setText(QString::fromStdString(box.version));
  if (auto* notice = controls_.get<QLabel>(1076)) notice->setText(QString::fromStdString(box.notice));
}

CAboutDlg::~CAboutDlg() = default;

}  // namespace tessel::utility::views

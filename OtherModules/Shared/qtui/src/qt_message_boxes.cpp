/*
 * Shows platform message-box requests as modal QMessageBox dialogs over an optional parent. The
 * request's icon and buttons are mapped to Qt's, and the button clicked is mapped back to an
 * answer. A call from any thread but the application's is forwarded to the application thread and
 * blocks until the box closes. Work running through runBusy can therefore ask questions.
 */
#include "qtui/qt_message_boxes.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

namespace tessel::qtui {

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

platform::MessageAnswer QtMessageBoxes::show(const platform::MessageBoxRequest& request) {
  // A session working off the UI thread (runBusy) asks from its worker: the
  // box is shown by the UI thread while the worker waits for the answer.
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() != app->thread()) {
    // Cancel is the answer if the forwarded call never runs.
    MessageAnswer answer = MessageAnswer::Cancel;
    // The nested show runs on the UI thread and takes the direct path below. Writing to answer by
    // reference works because this call waits until the lambda has run.
    QMetaObject::invokeMethod(app, [&] { answer = show(request); }, Qt::BlockingQueuedConnection);
    return answer;
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (request.icon) {
    case MessageIcon::None: break;
    case MessageIcon::Error: icon = QMessageBox::Critical; break;
    case MessageIcon::Warning: icon = QMessageBox::Warning; break;
    case MessageIcon::Question: icon = QMessageBox::Question; break;
    case MessageIcon::Information: icon = QMessageBox::Information; break;
  }
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  switch (request.buttons) {
    case MessageButtons::Ok: break;
    case MessageButtons::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MessageButtons::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
    case MessageButtons::YesNoCancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
  }
  // parent_ is a QPointer, so a deleted parent gives null here and the box has no owner.
  QMessageBox box(icon, QString::fromStdString(request.caption), QString::fromStdString(request.text), buttons,
                  parent_.data());
  // Plain text, so request text is never read as rich-text markup.
  box.setTextFormat(Qt::PlainText);
  // The box takes the parent's font, the same one the dialog was built with.
  if (parent_) box.setFont(parent_->font());
  switch (box.exec()) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Ok: return MessageAnswer::Ok;
    // Closing with Escape or the title bar gives: No for YesNo, Ok for Ok, Cancel for OkCancel and
    // YesNoCancel.
    default:
      // Closed without a button: what the box's cancel button would say.
      if (request.buttons == MessageButtons::YesNo) return MessageAnswer::No;
      return request.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
  }
}

}  // namespace tessel::qtui

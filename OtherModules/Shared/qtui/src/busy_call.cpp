#include "qtui/busy_call.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

#include <exception>

namespace tessel::qtui {

void runBusyWork(QWidget* window, const std::function<void()>& work) {
  std::exception_ptr failure;
  QEventLoop loop;
  QThread* worker = QThread::create([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);

  QPointer<QWidget> guarded(window);
  const bool wasEnabled = window && window->isEnabled();
  if (window) window->setEnabled(false);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  worker->start();
  // Input to the disabled window is dropped; painting and the message boxes
  // the worker asks for still run.
  loop.exec();
  worker->wait();
  delete worker;
  QApplication::restoreOverrideCursor();
  if (guarded && wasEnabled) guarded->setEnabled(true);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tessel::qtui

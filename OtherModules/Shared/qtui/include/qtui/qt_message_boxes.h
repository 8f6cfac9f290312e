// The platform's message boxes as modal Qt message boxes over a parent.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/message_box.h"

namespace tessel::qtui {

class QtMessageBoxes : public platform::MessageBoxes {
 public:
  explicit QtMessageBoxes(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  platform::MessageAnswer show(const platform::MessageBoxRequest& request) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace tessel::qtui

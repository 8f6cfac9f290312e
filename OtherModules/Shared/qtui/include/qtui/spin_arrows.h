// The up and down arrows beside a number field. They keep no value: each
// press says only up or down, and the owner steps the field's text.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace tessel::qtui {

class SpinArrows : public QWidget {
  Q_OBJECT
 public:
  explicit SpinArrows(QWidget* parent);
  // The field the arrows belong to; with arrowKeys its up and down keys
  // press the arrows too.
  void setBuddy(QLineEdit* buddy, bool arrowKeys);
  QLineEdit* buddy() const { return buddy_; }
  QToolButton* upButton() const { return up_; }
  QToolButton* downButton() const { return down_; }

 Q_SIGNALS:
  void stepped(int direction);  // +1 up, -1 down

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* up_;
  QToolButton* down_;
  QLineEdit* buddy_ = nullptr;
};

}  // namespace tessel::qtui

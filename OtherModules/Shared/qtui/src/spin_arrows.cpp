/*
 * Provides a pair of up and down arrow buttons that emit stepped(+1) or stepped(-1) for a spin
 * control attached to a line edit. setBuddy ties the arrows to that edit and can also make its Up
 * and Down keys step through an event filter.
 */
#include "qtui/spin_arrows.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace tessel::qtui {

SpinArrows::SpinArrows(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
  for (auto* b : {up_, down_}) {
    // Holding a button auto-repeats the step, and NoFocus leaves keyboard focus in the buddy field
    // when an arrow is clicked.
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
  }
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  connect(up_, &QToolButton::clicked, this, [this] { Q_EMIT stepped(1); });
  connect(down_, &QToolButton::clicked, this, [this] { Q_EMIT stepped(-1); });
}

void SpinArrows::setBuddy(QLineEdit* buddy, bool arrowKeys) {
  // The filter is taken off the previous buddy first so the old field stops sending key steps; a
  // null buddy just detaches.
  if (buddy_) buddy_->removeEventFilter(this);
  buddy_ = buddy;
  if (buddy_ && arrowKeys) buddy_->installEventFilter(this);
}

bool SpinArrows::eventFilter(QObject* watched, QEvent* event) {
  if (watched == buddy_ && event->type() == QEvent::KeyPress && isEnabled()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Q_EMIT stepped(key == Qt::Key_Up ? 1 : -1);
      // Returning true swallows the key so the edit does not also handle it; steps are sent only
      // while the arrows are enabled.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void SpinArrows::resizeEvent(QResizeEvent*) {
  const int half = height() / 2;
  up_->setGeometry(0, 0, width(), half);
  // The down button takes the rest of the height, so a 15-pixel height gives up 7 and down 8.
  down_->setGeometry(0, half, width(), height() - half);
}

}  // namespace tessel::qtui

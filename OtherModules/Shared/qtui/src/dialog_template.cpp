/*
 * Turns a dialog template into Qt widgets. dialogBase measures the dialog font for the base unit
 * pair, and toPixels scales template rectangles by it. buildDialog creates each control in
 * template order, places it and records it by id. It then points mnemonic labels at their next
 * focusable control and chains the tab order over the focusable ones. The returned ControlMap
 * keeps the base, so callers can place more in the same units.
 */
#include "qtui/dialog_template.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "qtui/spin_arrows.h"

namespace tessel::qtui {

QRect DialogBase::toPixels(const QRect& u) const {
  // With x of 7, a left edge of 10 units gives 70 / 4 = 17.5, which lround makes 18.
  auto across = [&](int v) { return static_cast<int>(std::lround(v * x / 4.0)); };
  auto down = [&](int v) { return static_cast<int>(std::lround(v * y / 8.0)); };
  const int left = across(u.x()), top = down(u.y());
  // Width and height are differences of rounded edges, so two controls that meet in units also
  // meet in pixels.
  return {left, top, across(u.x() + u.width()) - left, down(u.y() + u.height()) - top};
}

QFont dialogFont(const QString& family, int pointSize) {
  QFont font;
  // The families are tried in order; the template's own comes first, then the fallbacks for
  // Chinese text.
  font.setFamilies({family, QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Droid Sans Fallback")});
  font.setPointSize(pointSize);
  return font;
}

DialogBase dialogBase(const QFont& font) {
  // The average width of the 52 letters, as the dialog manager measures it.
  const QFontMetrics fm(font);
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // If the 52 letters are 364 px wide, x is 7; y is the whole font height.
  return {static_cast<int>(std::lround(fm.horizontalAdvance(letters) / 52.0)), fm.height()};
}

namespace {

// Only these kinds get a mnemonic buddy or a place in the tab order; texts, group boxes,
// separators, icons, bitmaps and spins are skipped.
bool focusable(const ControlLayout& c) {
  switch (c.kind) {
    case ControlKind::Button:
    case ControlKind::DefaultButton:
    case ControlKind::Edit:
    case ControlKind::ListBox:
    case ControlKind::DropDownList:
    case ControlKind::CheckBox: return true;
    default: return false;
  }
}

Qt::Alignment alignmentOf(const ControlLayout& c) {
  const Qt::Alignment across = c.alignRight ? Qt::AlignRight : c.centre ? Qt::AlignHCenter : Qt::AlignLeft;
  return across | Qt::AlignTop;
}

}  // namespace

ControlMap buildDialog(QDialog& dialog, const DialogLayout& dialogLayout, const ImageLookup& images) {
  ControlMap map;
  const QFont font = dialogFont(dialogLayout.font, dialogLayout.pointSize);
  dialog.setFont(font);
  dialog.setWindowTitle(dialogLayout.caption);
  map.base_ = dialogBase(font);
  const DialogBase& base = map.base_;
  // The dialog's size is converted as a rectangle from the origin, like any control.
  dialog.setFixedSize(base.toPixels(QRect(QPoint(0, 0), dialogLayout.size)).size());

  // Spins never become previous, so each spin finds the last non-spin control before it.
  QWidget* previous = nullptr;  // the control before, a spin's buddy
  std::vector<std::pair<QLabel*, std::size_t>> mnemonicLabels;
  std::vector<QWidget*> created;
  for (std::size_t i = 0; i < dialogLayout.controls.size(); ++i) {
    const ControlLayout& c = dialogLayout.controls[i];
    QRect r = base.toPixels(c.rect);
    QWidget* w = nullptr;
    switch (c.kind) {
      case ControlKind::Text: {
        auto* label = new QLabel(c.text, &dialog);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(alignmentOf(c));
        // A rectangle of two lines or more wraps its text.
        label->setWordWrap(c.rect.height() >= 16);
        if (c.text.contains(QLatin1Char('&'))) mnemonicLabels.emplace_back(label, i);
        w = label;
        break;
      }
      case ControlKind::Button:
      case ControlKind::DefaultButton: {
        auto* button = new QPushButton(c.text, &dialog);
        // Without autoDefault, only a DefaultButton becomes the Enter key's button, whichever
        // button has focus.
        button->setAutoDefault(false);
        button->setDefault(c.kind == ControlKind::DefaultButton);
        if (c.id == 1) QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
        if (c.id == 2) QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::reject);
        w = button;
        break;
      }
      case ControlKind::Edit: {
        auto* edit = new QLineEdit(&dialog);
        edit->setFrame(true);
        if (c.alignRight) edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        w = edit;
        break;
      }
      case ControlKind::ListBox: {
        auto* list = new QListWidget(&dialog);
        list->setVerticalScrollBarPolicy(c.vscroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        list->setHorizontalScrollBarPolicy(c.hscroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        w = list;
        break;
      }
      case ControlKind::DropDownList: {
        auto* combo = new QComboBox(&dialog);
        // The template's height is the open list's; closed it is one row.
        r.setHeight(std::max(combo->sizeHint().height(), base.toPixels(QRect(0, 0, 1, 12)).height()));
        w = combo;
        break;
      }
      case ControlKind::Spin: {
        auto* spin = new SpinArrows(&dialog);
        auto* buddy = qobject_cast<QLineEdit*>(previous);
        // A spin with no line edit before it keeps its template rectangle and has no buddy.
        if (buddy) {
          spin->setBuddy(buddy, c.spinArrowKeys);
          if (c.spinAtBuddy) {
            // The arrows take the right end of their field.
            QRect field = buddy->geometry();
            // A field at x 100 and 80 wide, with arrows 16 wide: the arrows start at 164 and the
            // field shrinks to 64.
            r = QRect(field.right() + 1 - r.width(), field.top(), r.width(), field.height());
            field.setWidth(field.width() - r.width());
            buddy->setGeometry(field);
          }
        }
        w = spin;
        break;
      }
      case ControlKind::GroupBox: w = new QGroupBox(c.text, &dialog); break;
      case ControlKind::Separator: {
        auto* line = new QFrame(&dialog);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        r.setHeight(std::max(r.height(), 2));
        w = line;
        break;
      }
      case ControlKind::Icon: {
        auto* label = new QLabel(&dialog);
        if (images) {
          const QImage image = images(c.image);
          if (!image.isNull()) label->setPixmap(QPixmap::fromImage(image.scaled(r.size(), Qt::KeepAspectRatio,
                                                                                 Qt::SmoothTransformation)));
        }
        w = label;
        break;
      }
      case ControlKind::Bitmap: {
        // Only a position: the dialog draws its picture there.
        w = new QWidget(&dialog);
        w->hide();
        break;
      }
      case ControlKind::CheckBox: w = new QCheckBox(c.text, &dialog); break;
    }
    // Only single-line labels with text grow; a wrapped label keeps its rectangle.
    if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap() && !label->text().isEmpty()) {
      // A substitute font may set a line wider than the template's font
      // did: the text grows away from its alignment, inside the dialog.
      const int need = label->sizeHint().width() - r.width();
      if (need > 0) {
        // Left-aligned growth stops 2 px short of the dialog's right edge, and right-aligned
        // growth stops at 0. Centred growth is split without limit: a need of 9 moves the left
        // edge by 4 and the right edge by 5.
        const int room = dialog.width() - 2;
        if (c.alignRight)
          r.setLeft(std::max(0, r.left() - need));
        else if (c.centre)
          r.adjust(-need / 2, 0, need - need / 2, 0);
        else
          r.setRight(std::min(room, r.right() + need));
      }
    }
    w->setGeometry(r);
    if (c.hidden || c.kind == ControlKind::Bitmap) w->setVisible(false);
    if (c.disabled) w->setEnabled(false);
    // The first control with an id wins; the rectangle kept is the adjusted one.
    if (c.id != kNoId && !map.byId_.contains(c.id)) {
      map.byId_.insert(c.id, w);
      map.rects_.insert(c.id, r);
    }
    created.push_back(w);
    // Stored after the spin's check above, so a spin's buddy is a control earlier in the template.
    if (c.kind != ControlKind::Spin) previous = w;
  }
  // A text's mnemonic moves the focus to the next control that takes it.
  for (const auto& [label, index] : mnemonicLabels) {
    // The search runs forward from the label; when nothing after it takes focus, the label gets no
    // buddy.
    for (std::size_t j = index + 1; j < dialogLayout.controls.size(); ++j)
      if (focusable(dialogLayout.controls[j])) {
        label->setBuddy(created[j]);
        break;
      }
  }
  QWidget* last = nullptr;
  // Chains the focusable controls in template order, each tabbing to the next.
  for (std::size_t i = 0; i < created.size(); ++i) {
    if (!focusable(dialogLayout.controls[i])) continue;
    if (last) QWidget::setTabOrder(last, created[i]);
    last = created[i];
  }
  return map;
}

}  // namespace tessel::qtui

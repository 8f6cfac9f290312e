// Dialogs built from a resource library's dialog templates: the template
// gives every control's kind, rectangle in dialog units and text, and the
// builder makes Qt widgets of them. Dialog units come from the dialog
// font's metrics (a quarter of the average character width across, an
// eighth of the character height down), so the layout follows the font.
#pragma once

#include <QDialog>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QLineEdit;

namespace tessel::qtui {

enum class ControlKind { Text, Button, DefaultButton, Edit, ListBox, DropDownList, Spin, GroupBox, Separator, Icon,
                         Bitmap, CheckBox };

inline constexpr int kNoId = -1;

struct ControlLayout {
  int id = kNoId;
  ControlKind kind = ControlKind::Text;
  QRect rect;  // dialog units
  QString text;
  int image = 0;  // icon id of an icon control
  bool hidden = false, disabled = false, alignRight = false, centre = false, vscroll = false, hscroll = false;
  bool spinAtBuddy = false;     // the spin sits at its buddy's right edge
  bool spinArrowKeys = false;   // up and down keys in the buddy step it
};

struct DialogLayout {
  QString caption;
  QSize size;  // dialog units
  QString font;
  int pointSize = 9;
  std::vector<ControlLayout> controls;
};

// Pixels per 4 horizontal and per 8 vertical dialog units.
struct DialogBase {
  int x = 0, y = 0;
  QRect toPixels(const QRect& units) const;
};

// The dialog font: the template's family, then CJK fallbacks this system
// has, at the template's size.
QFont dialogFont(const QString& family, int pointSize);
DialogBase dialogBase(const QFont& font);

// Images the builder asks for by id (icons of icon controls).
using ImageLookup = std::function<QImage(int id)>;

// The controls of one built dialog by id (the first of each id).
class ControlMap {
 public:
  QWidget* widget(int id) const { return byId_.value(id); }
  template <typename T>
  T* get(int id) const {
    return qobject_cast<T*>(widget(id));
  }
  // The rectangle of a control as the template gives it, in pixels.
  QRect rect(int id) const { return rects_.value(id); }
  const DialogBase& base() const { return base_; }

 private:
  friend ControlMap buildDialog(QDialog&, const DialogLayout&, const ImageLookup&);
  QHash<int, QWidget*> byId_;
  QHash<int, QRect> rects_;
  DialogBase base_;
};

// Sets the dialog's caption, font and fixed size, and creates its controls
// in template order (the tab order). Buttons 1 and 2 accept and reject
// unless the caller connects them otherwise (the caller disconnects first).
ControlMap buildDialog(QDialog& dialog, const DialogLayout& dialogLayout, const ImageLookup& images = {});

}  // namespace tessel::qtui

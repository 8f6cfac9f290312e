/*
 * Turns dialog templates from the resource tables into Qt dialogs and converts resource data into
 * Qt types. dialogLayout maps each template control to a ControlLayout, and buildFromResources
 * hands that layout to buildDialog along with a callback that resolves icon numbers to images.
 * firstMissingControl checks a set of dialogs and controls up front, so a missing template can be
 * reported by name before any window is built. fileDialogFilter rewrites a pipe-separated filter
 * into the form Qt's file dialogs take.
 */
#include "qtui/resource_dialogs.h"

#include <QStringList>

namespace tessel::qtui {

using namespace sizetool;

DialogLayout dialogLayout(const DialogTemplate& d) {
  DialogLayout layout;
  layout.caption = QString::fromStdString(d.caption);
  layout.size = QSize(d.width, d.height);
  layout.font = QString::fromStdString(d.font);
  layout.pointSize = d.pointSize;
  for (const auto& c : d.controls) {
    ControlLayout s;
    s.id = c.id;
    // The switch has no default, so an unlisted kind leaves s.kind as ControlLayout initialises
    // it.
    switch (c.kind) {
      case kResControlText: s.kind = ControlKind::Text; break;
      case kResControlButton: s.kind = ControlKind::Button; break;
      case kResControlDefaultButton: s.kind = ControlKind::DefaultButton; break;
      case kResControlEdit: s.kind = ControlKind::Edit; break;
      case kResControlListBox: s.kind = ControlKind::ListBox; break;
      case kResControlDropDownList: s.kind = ControlKind::DropDownList; break;
      case kResControlSpin: s.kind = ControlKind::Spin; break;
      case kResControlGroupBox: s.kind = ControlKind::GroupBox; break;
      case kResControlSeparator: s.kind = ControlKind::Separator; break;
      case kResControlIcon: s.kind = ControlKind::Icon; break;
      case kResControlBitmap: s.kind = ControlKind::Bitmap; break;
      case kResControlCheckBox: s.kind = ControlKind::CheckBox; break;
    }
    // The rectangle is copied in template units; nothing here converts it to pixels.
    s.rect = QRect(c.x, c.y, c.width, c.height);
    s.text = QString::fromStdString(c.text);
    s.image = c.image;
    // Each style bit is tested on its own and narrowed to bool, so a style can set any combination
    // of flags.
    s.hidden = c.style & kResStyleHidden;
    s.disabled = c.style & kResStyleDisabled;
    s.alignRight = c.style & kResStyleAlignRight;
    s.centre = c.style & kResStyleCentre;
    s.vscroll = c.style & kResStyleVScroll;
    s.hscroll = c.style & kResStyleHScroll;
    s.spinAtBuddy = c.style & kResStyleSpinAlignRight;
    s.spinArrowKeys = c.style & kResStyleSpinArrowKeys;
    layout.controls.push_back(s);
  }
  return layout;
}

QImage imageOf(const Image& image) {
  const QImage::Format format = image.channels == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
  // The view borrows image.pixels without copying, with one row being width * channels bytes (a
  // 10-pixel RGB row is 30 bytes); any channel count other than 4 is read as 3-channel RGB.
  const QImage view(image.pixels.data(), image.width, image.height, image.width * image.channels, format);
  return view.copy();  // owns its pixels
}

ControlMap buildFromResources(QDialog& dialog, const Resources& resources, int id) {
  const DialogTemplate* t = resources.dialog(id);
  // An unknown dialog id gives an empty map rather than a partly built dialog.
  if (!t) return {};
  return buildDialog(dialog, dialogLayout(*t), [&resources](int icon) {
    // Icons are always requested at size 32; a missing icon becomes a null QImage.
    const Image* image = resources.icon(icon, 32);
    return image ? imageOf(*image) : QImage();
  });
}

std::optional<std::string> firstMissingControl(const Resources& resources, std::span<const NeededControls> needed) {
  // The dialogs are checked in order and the first miss wins, for example "dialog 100 control 5";
  // a missing dialog stops the check before any later entries.
  for (const auto& [dialog, ids] : needed) {
    const DialogTemplate* t = resources.dialog(dialog);
    if (!t) return "dialog " + std::to_string(dialog);
    for (int id : ids)
      if (!t->control(id)) return "dialog " + std::to_string(dialog) + " control " + std::to_string(id);
  }
  return std::nullopt;
}

QString fileDialogFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList out;
  // Parts are read in description/pattern pairs, so "Text|*.txt;*.csv|All|*.*" becomes "Text
  // (*.txt *.csv);;All (*.*)"; an unpaired last part is dropped and pairs with an empty
  // description are skipped.
  for (int i = 0; i + 1 < parts.size(); i += 2)
    if (!parts[i].isEmpty()) out << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(';', ' ') + ')';
  return out.join(QStringLiteral(";;"));
}

}  // namespace tessel::qtui

/*
 * Converts the tool's resource dialog templates into qtui layouts and images, then builds a
 * QDialog from a template id. dialogLayout copies the caption, size, font and each control, maps
 * the resource control kind to a ControlKind, and splits the style word into separate flags.
 * buildFromResources looks up the template and gives buildDialog a loader that turns icon ids into
 * 32-size images through imageOf.
 */
#include "sizetool/views/template_layout.h"

namespace tessel::sizetool::views {

qtui::DialogLayout dialogLayout(const DialogTemplate& d) {
  qtui::DialogLayout layout;
  layout.caption = QString::fromStdString(d.caption);
  layout.size = QSize(d.width, d.height);
  layout.font = QString::fromStdString(d.font);
  layout.pointSize = d.pointSize;
  for (const auto& c : d.controls) {
    qtui::ControlLayout s;
    s.id = c.id;
    // A kind not listed here leaves s.kind at the ControlLayout default.
    switch (c.kind) {
      case kResControlText: s.kind = qtui::ControlKind::Text; break;
      case kResControlButton: s.kind = qtui::ControlKind::Button; break;
      case kResControlDefaultButton: s.kind = qtui::ControlKind::DefaultButton; break;
      case kResControlEdit: s.kind = qtui::ControlKind::Edit; break;
      case kResControlListBox: s.kind = qtui::ControlKind::ListBox; break;
      case kResControlDropDownList: s.kind = qtui::ControlKind::DropDownList; break;
      case kResControlSpin: s.kind = qtui::ControlKind::Spin; break;
      case kResControlGroupBox: s.kind = qtui::ControlKind::GroupBox; break;
      case kResControlSeparator: s.kind = qtui::ControlKind::Separator; break;
      case kResControlIcon: s.kind = qtui::ControlKind::Icon; break;
      case kResControlBitmap: s.kind = qtui::ControlKind::Bitmap; break;
      case kResControlCheckBox: s.kind = qtui::ControlKind::CheckBox; break;
    }
    s.rect = QRect(c.x, c.y, c.width, c.height);
    s.text = QString::fromStdString(c.text);
    s.image = c.image;
    // Each flag is an independent bit test, so one style word can set several flags, for example
    // hidden and disabled together.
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
  // Any channel count other than 4 is read as 3-byte RGB. Rows are packed at width times channels
  // bytes, so a 10-pixel RGBA row is 40 bytes.
  const QImage::Format format = image.channels == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
  const QImage view(image.pixels.data(), image.width, image.height, image.width * image.channels, format);
  // The view only borrows image.pixels; copy makes the returned image independent of the Image it
  // came from.
  return view.copy();  // owns its pixels
}

qtui::ControlMap buildFromResources(QDialog& dialog, const Resources& resources, int id) {
  const DialogTemplate* t = resources.dialog(id);
  // An unknown template id returns an empty ControlMap and leaves the dialog unbuilt.
  if (!t) return {};
  return qtui::buildDialog(dialog, dialogLayout(*t), [&resources](int icon) {
    const Image* image = resources.icon(icon, 32);
    return image ? imageOf(*image) : QImage();
  });
}

}  // namespace tessel::sizetool::views

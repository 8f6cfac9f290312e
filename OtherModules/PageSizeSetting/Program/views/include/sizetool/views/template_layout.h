// The resource library's dialog templates and pictures in the Qt layer's
// terms.
#pragma once

#include <QImage>

#include "qtui/dialog_template.h"
#include "sizetool/resources.h"

namespace tessel::sizetool::views {

qtui::DialogLayout dialogLayout(const DialogTemplate& dialog);
QImage imageOf(const Image& image);

// Builds the template `id` into the dialog; its icons come from the same
// resources.
qtui::ControlMap buildFromResources(QDialog& dialog, const Resources& resources, int id);

}  // namespace tessel::sizetool::views

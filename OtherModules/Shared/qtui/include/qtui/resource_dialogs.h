// A resource library's dialog templates, pictures and file-dialog filters
// in the Qt layer's terms; both programs build their dialogs through it.
#pragma once

#include <QImage>
#include <QString>

#include <string>

#include "qtui/dialog_template.h"
#include "sizetool/resources.h"

namespace tessel::qtui {

DialogLayout dialogLayout(const sizetool::DialogTemplate& dialog);
QImage imageOf(const sizetool::Image& image);

// Builds the template `id` into the dialog; its icons come from the same
// resources. An empty map when the library has no such template.
ControlMap buildFromResources(QDialog& dialog, const sizetool::Resources& resources, int id);

// A resource filter text ("Text files (*.txt)|*.txt|All files (*.*)|*.*||")
// as Qt's filter list ("Text files (*.txt) (*.txt);;...").
QString fileDialogFilter(const std::string& filter);

}  // namespace tessel::qtui

// A resource library's dialog templates, pictures and file-dialog filters
// in the Qt layer's terms; both programs build their dialogs through it.
#pragma once

#include <QImage>
#include <QString>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qtui/dialog_template.h"
#include "sizetool/resources.h"

namespace tessel::qtui {

DialogLayout dialogLayout(const sizetool::DialogTemplate& dialog);
QImage imageOf(const sizetool::Image& image);

// Builds the template `id` into the dialog; its icons come from the same
// resources. An empty map when the library has no such template.
ControlMap buildFromResources(QDialog& dialog, const sizetool::Resources& resources, int id);

// The controls a program's dialogs need of the resource library.
struct NeededControls {
  int dialog = 0;
  std::vector<int> ids;
};

// The first needed control that the library lacks, as "dialog N control M"
// ("dialog N" when the template itself is missing); nothing when all exist.
std::optional<std::string> firstMissingControl(const sizetool::Resources& resources,
                                               std::span<const NeededControls> needed);

// A resource filter text ("Text files (*.txt)|*.txt|All files (*.*)|*.*||")
// as Qt's filter list ("Text files (*.txt) (*.txt);;...").
QString fileDialogFilter(const std::string& filter);

}  // namespace tessel::qtui

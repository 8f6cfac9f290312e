// The settings utility with its dialogs: start-up as the command-line mode
// does it, a QApplication, the main dialog until it ends, and the exit code.
#pragma once

#include <string>
#include <vector>

#include "sizetool/resources.h"

namespace tessel::utility::views {

// The controls each dialog template of these views must have: false when
// the resource library lacks one, naming it in `missing`.
bool templatesComplete(const sizetool::Resources& resources, std::string* missing = nullptr);

// `args`: the arguments after the program name, which together are the
// printer's name.
int runUtilityDialogs(int argc, char** argv, const std::vector<std::string>& args);

}  // namespace tessel::utility::views

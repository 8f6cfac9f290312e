// The paper size tool without its dialogs: the same start-up, session and
// build, driven by command-line options, with every message box printed.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "sizetool/exit_codes.h"

namespace tessel::sizetool {

int runTerminalTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tessel::sizetool

#include <iostream>

#include "terminal_tool.h"
#ifdef TESSEL_SIZETOOL_DIALOGS
#include "sizetool/views/dialogs.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
#ifdef TESSEL_SIZETOOL_DIALOGS
  // The dialogs when there is a display and no option; options (and no
  // display) keep the command-line mode.
  bool options = false;
  for (const auto& a : args) options = options || a.rfind("--", 0) == 0 || a == "-h";
  if (!options && tessel::sizetool::views::displayAvailable())
    return tessel::sizetool::views::runDialogTool(argc, argv, args);
#endif
  return tessel::sizetool::runTerminalTool(args, std::cout, std::cerr);
}

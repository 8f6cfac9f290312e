#include <iostream>

#include "terminal_mode.h"
#ifdef TESSEL_UTILITY_DIALOGS
#include "qtui/toolkit.h"
#include "utility/views/run_dialogs.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
#ifdef TESSEL_UTILITY_DIALOGS
  // The dialogs for a printer name on a display; a leading option (or no
  // display) keeps the command-line mode.
  bool option = !args.empty() && args.front().rfind("--", 0) == 0;
  for (const auto& a : args) option = option || a == "--help" || a == "-h";
  if (!option && tessel::qtui::displayAvailable())
    return tessel::utility::views::runUtilityDialogs(argc, argv, args);
#endif
  return tessel::utility::runUtility(args, std::cout, std::cerr, std::cin);
}

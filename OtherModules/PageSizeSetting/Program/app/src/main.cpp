#include <iostream>

#include "terminal_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return tessel::sizetool::runTerminalTool(args, std::cout, std::cerr);
}

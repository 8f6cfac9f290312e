#include <iostream>

#include "terminal_mode.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return tessel::utility::runUtility(args, std::cout, std::cerr, std::cin);
}

// A settings session stopped from outside: opens the serial port of the
// printer named on the command line (which points the printer at "FILE:"),
// then is terminated while it holds the port. Exit 0 never happens: the
// stop signal ends it, after the printer got its port back.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "platform/code_page.h"
#include "utility/cport_com.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  tessel::utility::CPort_COM port(tessel::platform::utf8ToUtf16(argv[1]), tessel::platform::utf8ToUtf16(argv[2]));
  if (!port.Open()) {
    std::fprintf(stderr, "%s\n", port.failure().c_str());
    return 3;
  }
  std::raise(SIGTERM);
  std::this_thread::sleep_for(std::chrono::seconds(5));
  return 4;
}

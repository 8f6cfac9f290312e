/*
 * Sets a flag on SIGINT, SIGTERM or SIGHUP that stopRequested polls; nothing clears it, so a
 * request stays visible.
 */
#include <signal.h>

#include <atomic>

#include "platform/stop_signal.h"

namespace tessel::platform {
namespace {

volatile sig_atomic_t g_stop = 0;

extern "C" void onStopSignal(int) { g_stop = 1; }

}  // namespace

void watchStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGHUP, &sa, nullptr);
}

bool stopRequested() { return g_stop != 0; }

}  // namespace tessel::platform

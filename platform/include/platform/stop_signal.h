// Orderly stop of a long-running program: after watchStopSignals(), an
// interrupt or termination request from outside only sets a flag that the
// program's loop polls, so that it can tidy up before it exits.
#pragma once

namespace tessel::platform {

void watchStopSignals();
bool stopRequested();

}  // namespace tessel::platform

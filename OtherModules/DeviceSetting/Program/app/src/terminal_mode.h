// The utility's command-line mode for scripts and tests: the same sessions
// as the views, chosen by a leading option that no printer name uses.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace tessel::utility {

// Exit codes.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitBadArguments = 2;
inline constexpr int kExitNoResources = 3;
inline constexpr int kExitAlreadyRunning = 4;
inline constexpr int kExitNoConfig = 10;

// Runs the arguments after the program name. Message boxes are written to
// `err` as "caption [icon]: text"; results to `out`; a PIN comes from `in`.
int runUtility(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in);

// The same for a given program file (its companions lie beside it) and the
// clock of the sessions' waits; for tests.
struct UtilityRunOptions {
  std::filesystem::path programPath;
  platform::Clock* clock = nullptr;
};
int runUtility(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in,
               const UtilityRunOptions& options);

}  // namespace tessel::utility

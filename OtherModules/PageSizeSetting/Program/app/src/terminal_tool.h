// The paper size tool without its dialogs: the same start-up, session and
// build, driven by command-line options, with every message box printed.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tessel::sizetool {

// Exit codes of the terminal tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;        // a command failed; its message was printed
inline constexpr int kExitUsage = 2;         // "Bad Arguments." or an option error
inline constexpr int kExitNoResources = 3;   // "Resource file not found."
inline constexpr int kExitAlreadyRunning = 4;
// 10: a necessary file is missing (message 1101), as the main view's result.

int runTerminalTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tessel::sizetool

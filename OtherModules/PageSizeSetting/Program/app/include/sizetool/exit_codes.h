// Exit codes of the paper size tool, with or without its dialogs.
#pragma once

namespace tessel::sizetool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;        // a command failed; its message was printed
inline constexpr int kExitUsage = 2;         // "Bad Arguments." or an option error
inline constexpr int kExitNoResources = 3;   // "Resource file not found."
inline constexpr int kExitAlreadyRunning = 4;
inline constexpr int kExitCodePage = 5;      // the system's ANSI code page cannot be converted
// 10: a necessary file is missing (message 1101), as the main view's result.

}  // namespace tessel::sizetool

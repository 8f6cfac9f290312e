// The tool's command line: `sizetool printer-name [unit]`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_root.h"

namespace tessel::sizetool {

// Splits a command line into tokens: a token that starts with a double quote
// runs to the next double quote, any other to the next blank; leading blanks
// are skipped, every token is trimmed, and the first empty token ends the
// list.
std::vector<std::string> tokenizeCommandLine(std::string_view line);

// The command line that an argument vector stands for: arguments that hold a
// blank (or are empty) are put in double quotes, so that tokenizing gives the
// arguments back.
std::string joinArguments(const std::vector<std::string>& args);

// Token 1 if it equals, with case, the name of a local printer; else empty.
std::string selectPrinter(const std::vector<std::string>& tokens, const std::vector<platform::PrinterInfo>& printers);

// Token 2: "/i" or "i" inches, "/m" or "m" millimetres (case-sensitive);
// anything else or nothing: the locale's measurement system (0 is metric).
bool selectInches(const std::vector<std::string>& tokens, const platform::Locale& locale);

}  // namespace tessel::sizetool

// The rules for texts that end up in the system root's files and folder
// names: what a value may hold so that it cannot add lines of its own, and
// what a file or printer name may be so that it cannot lead elsewhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessel::platform {

// True when `text` can be stored as one line of an INI file: no carriage
// return, line feed or NUL (the INI engine refuses anything else).
bool fitsOnIniLine(std::string_view text);

// A bare file name: no folder, no "." or "..", no line break; nothing that
// leads out of the folder it is looked up in.
bool isPlainFileName(std::string_view name);

// Why a printer name cannot be used (empty, a leading blank, a control
// character), or nothing when it can.
std::optional<std::string> printerNameProblem(std::string_view name);

}  // namespace tessel::platform

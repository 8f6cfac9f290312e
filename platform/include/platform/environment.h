// The process environment: reading and setting variables (a caller tool sets
// TESSEL_ROOT before it loads a plug-in that looks for the system root).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessel::platform {

// Nothing when the variable is unset.
std::optional<std::string> environmentVariable(std::string_view name);
// Sets (replacing) a variable of this process; false when the name is empty or
// holds "=".
bool setEnvironmentVariable(std::string_view name, std::string_view value);

}  // namespace tessel::platform

// The process environment, for programs that pass settings (the system root,
// a code page) on to the libraries they load.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessel::platform {

std::optional<std::string> environmentVariable(std::string_view name);
// Sets (or with nothing, removes) a variable of this process; false on failure.
bool setEnvironmentVariable(std::string_view name, const std::optional<std::string>& value);

}  // namespace tessel::platform

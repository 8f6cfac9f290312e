/*
 * Reads and sets process environment variables; a read returns a copy of the value.
 */
#include <cstdlib>

#include "platform/environment.h"

namespace tessel::platform {

std::optional<std::string> environmentVariable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

bool setEnvironmentVariable(std::string_view name, std::string_view value) {
  // Empty names and names containing '=' are refused before setenv is called; an existing value is
  // overwritten.
  if (name.empty() || name.find('=') != std::string_view::npos) return false;
  return ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1) == 0;
}

}  // namespace tessel::platform

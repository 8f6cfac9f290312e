#include <cstdlib>

#include "platform/environment.h"

namespace tessel::platform {

std::optional<std::string> environmentVariable(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

bool setEnvironmentVariable(std::string_view name, const std::optional<std::string>& value) {
  const std::string n(name);
  return value ? ::setenv(n.c_str(), value->c_str(), 1) == 0 : ::unsetenv(n.c_str()) == 0;
}

}  // namespace tessel::platform

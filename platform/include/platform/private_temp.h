// The user's private temporary folder: a folder of the temporary directory
// that only this user can enter, so that files with fixed names in it cannot
// be planted or redirected by others (the per-user temporary path of the
// original platform).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tessel::platform {

// tempDirectory() + "tessel-<uid>/", created with mode 0700 when missing and
// refused when it is a link, belongs to someone else or is open to others.
// Always with a trailing separator.
std::optional<std::filesystem::path> privateTempDirectory(std::string* error = nullptr);

}  // namespace tessel::platform

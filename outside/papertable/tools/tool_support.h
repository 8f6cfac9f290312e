// Helpers the compiler and the converter share.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessel::papertable {

// The folders where the programs look for companion files: their own folder
// (when the program was started with a path), then the driver subfolder "3"
// of the system root.
std::vector<std::filesystem::path> companionFolders(const char* argv0);

// The first companion folder that holds `name` (without regard to case).
std::optional<std::filesystem::path> findCompanion(const char* argv0, std::string_view name);

// The system's ANSI code page (from the system root's locale; 1252 without one).
unsigned systemCodePage();

bool endsWithNoCase(std::string_view text, std::string_view suffix);

}  // namespace tessel::papertable

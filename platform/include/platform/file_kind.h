// Documents are read from and written to regular files only: a folder, a
// device, a pipe or a link in a document's place is refused rather than
// read without end, followed or replaced.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tessel::platform {

// Why a file cannot be read as a document (missing, a folder, a device, a
// pipe), or nothing when it is a regular file.
std::optional<std::string> inputFileProblem(const std::filesystem::path& path);
// Why a file cannot be written as a document: it exists and is no regular
// file (a link, a folder, a device), which a write would replace or follow.
std::optional<std::string> outputFileProblem(const std::filesystem::path& path);

}  // namespace tessel::platform

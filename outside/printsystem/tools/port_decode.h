// What a printer makes of the bytes its port received: each label with its
// header fields, optionally written as PNG pictures.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tessel::printsystem {

// Prints one line per label to standard output; false (with `error`) when
// the file cannot be read, the stream is malformed or a picture cannot be
// written.
bool describePortOutput(const std::filesystem::path& file, const std::optional<std::string>& pngPrefix,
                        std::string* error);

}  // namespace tessel::printsystem

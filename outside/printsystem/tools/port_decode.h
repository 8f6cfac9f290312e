// What a printer makes of the bytes its port received (or of a stream that
// tessel-render wrote): each label with its header fields, optionally written
// as PNG pictures as they come out of the printer.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tessel::printsystem {

// Prints one line per label to standard output (PREFIX-0001.png ... with a
// prefix); false (with `error`) when the file cannot be read, the stream is
// malformed or a picture cannot be written.
bool describePortOutput(const std::filesystem::path& file, const std::optional<std::string>& pngPrefix,
                        std::string* error);

}  // namespace tessel::printsystem

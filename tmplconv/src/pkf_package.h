// Transfer packages (PKF): an LX3 file behind a short printer-language
// prologue that names the printer model and the command that stores the data;
// the LX3 data length is repeated after the LX3 header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/message_box.h"

namespace tessel::tmplconv {

inline constexpr char kPkfModelName[] = "Tessel-730";

// The package of LX3 file bytes (fewer than 128 bytes are copied as they are,
// with nothing repeated).
std::vector<std::uint8_t> pkfPackage(const std::vector<std::uint8_t>& lx3);
// The bytes before the LX3 content: prologue, model name, pad, store command.
std::vector<std::uint8_t> pkfPrefix();

// Packages the LX3 file into the PKF file. An LX3 file that cannot be opened
// or read, or is empty, is reported on `boxes` and leaves the PKF file with
// the prefix only. False when the PKF file itself cannot be written.
bool packageLx3File(const std::filesystem::path& lx3, const std::filesystem::path& pkf,
                    platform::MessageBoxes& boxes);

// The LX3 file made beside a PKF file on the way: the PKF path without its
// last extension, plus ".LX3"; never the PKF path itself.
std::filesystem::path intermediateLx3Path(const std::string& pkfPath);

// Where the library shows its messages: standard error unless a host
// installs its own.
platform::MessageBoxes& libraryMessageBoxes();
void setLibraryMessageBoxes(platform::MessageBoxes* boxes);  // nullptr: standard error again

}  // namespace tessel::tmplconv

// Reads a compiled paper table through the paper table library, in the
// calling order the library expects: initialise, open, read the header,
// read each record kind (size query, then read), close.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "papertable/qld_file.h"

namespace tessel::papertable {

// `library` is a system name ("…/QMV73i3.dll" loads QMV73i3.so); `table` is
// passed to the library's narrow open entry as it stands.
std::optional<QldTableImage> readThroughLibrary(const std::filesystem::path& library, const std::string& table,
                                                std::string* error = nullptr);

}  // namespace tessel::papertable

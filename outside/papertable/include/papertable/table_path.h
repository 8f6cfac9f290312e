// Where a paper table named by a caller is found: a bare file name in the
// driver subfolder "3" of the system root (then the current folder), any
// other path as given; the file name compares without regard to case, and
// "\" separates folders as "/" does.
#pragma once

#include <filesystem>
#include <string_view>

namespace tessel::papertable {

std::filesystem::path resolveTablePath(std::string_view path);

}  // namespace tessel::papertable

// Test fixtures: paper table headers and records built as bytes, the table
// file that the stand-in paper table library serves, and a system root with
// one printer whose driver folder holds that library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tessel::testing {

inline constexpr char kFakeTableMagic[] = "FAKEQLD";
enum : std::uint32_t {
  kFailHeader = 1,     // the header read fails
  kFailRecords = 2,    // the second record read fails
  kFailWrongSize = 4,  // the size query reports a size that does not match the count
};

}  // namespace tessel::testing

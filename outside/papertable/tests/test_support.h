// Paths and helpers the paper table tests share.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tessel::papertable::test {

// PAPERTABLE_BIN_DIR and PAPERTABLE_SOURCE_DIR come from the build. Compiled tables sit in
// subfolder "3" of the binary folder.
inline std::filesystem::path binDir() { return PAPERTABLE_BIN_DIR; }
inline std::filesystem::path tableDir() { return binDir() / "3"; }
inline std::filesystem::path presetDir() { return std::filesystem::path(PAPERTABLE_SOURCE_DIR) / "presets"; }

// Reads in binary so "\r\n" line ends survive. A file that cannot be opened gives an empty string,
// not an error.
inline std::string readText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& p) {
  const std::string s = readText(p);
  return {s.begin(), s.end()};
}

}  // namespace tessel::papertable::test

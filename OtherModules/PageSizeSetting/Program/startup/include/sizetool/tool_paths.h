// The model prefix and the companion files it names.
//
// The program is installed as the prefix plus two characters ("QMV73ps"),
// beside its resource library P + "ct", compiler P + "pc" and converter
// P + "cv"; the paper lists and tables live in the driver directory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tessel::sizetool {

struct ProgramName {
  std::string prefix;  // empty when the name is too short
  std::string suffix;  // ".exe" when the program file carries it, else empty
};

// The file name less an ".exe" (any case) and then its last two characters.
ProgramName programNameOf(const std::filesystem::path& programFile);

// The directory of a program path: cut at its last "\", "/" or ":".
std::filesystem::path directoryOf(std::string_view programPath);

struct ToolPaths {
  std::string prefix;
  std::string suffix;  // of the companion programs, as of the tool itself
  std::filesystem::path toolDirectory;
  std::filesystem::path driverDirectory;

  std::filesystem::path resourceLibrary() const { return toolDirectory / (prefix + "ct.dll"); }
  std::filesystem::path compiler() const { return toolDirectory / (prefix + "pc" + suffix); }
  std::filesystem::path converter() const { return toolDirectory / (prefix + "cv" + suffix); }
  std::filesystem::path presetFile() const { return driverDirectory / (prefix + "ad.txt"); }
  std::filesystem::path userFile() const { return driverDirectory / (prefix + "ed.txt"); }
  // Just the names, for places that join them to other folders.
  std::string sourceName() const { return prefix + "ed.txt"; }
  std::string tableName() const { return prefix + "ed.qld"; }
  std::string tableLibraryName() const { return prefix + "i3.dll"; }
};

// The first companion that is missing, in the order the tool checks them:
// converter, compiler, preset list, user list. Empty when all are there.
std::filesystem::path firstMissingCompanion(const ToolPaths& paths);

}  // namespace tessel::sizetool

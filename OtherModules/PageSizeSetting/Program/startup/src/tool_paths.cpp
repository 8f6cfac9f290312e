/*
 * Derives the model prefix and program suffix from the program's file name, finds the directory of
 * the program path, and reports the first companion file that is absent.
 */
#include "sizetool/tool_paths.h"

#include "platform/files.h"

namespace tessel::sizetool {

ProgramName programNameOf(const std::filesystem::path& programFile) {
  std::string name = programFile.filename().string();
  ProgramName out;
  // The length must exceed 4, so a bare ".exe" stays as the name. The comparison is case-folded,
  // but the suffix keeps the original spelling: "QMV74PS.EXE" gives ".EXE" and prefix "QMV74".
  if (name.size() > 4) {
    std::string ext = name.substr(name.size() - 4);
    for (auto& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (ext == ".exe") {
      out.suffix = name.substr(name.size() - 4);
      name.resize(name.size() - 4);
    }
  }
  if (name.size() > 2) out.prefix = name.substr(0, name.size() - 2);
  return out;
}

std::filesystem::path directoryOf(std::string_view programPath) {
  const auto cut = programPath.find_last_of("\\/:");
  // A path with no separator gives ".", the current directory.
  return cut == std::string_view::npos ? std::filesystem::path(".") : std::filesystem::path(programPath.substr(0, cut));
}

std::filesystem::path firstMissingCompanion(const ToolPaths& paths) {
  for (const auto& p : {paths.converter(), paths.compiler(), paths.presetFile(), paths.userFile()})
    if (!platform::fileExists(p)) return p;
  return {};
}

}  // namespace tessel::sizetool

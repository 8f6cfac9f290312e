/*
 * Finds companion files for the table tools and reports the system's ANSI code page. The search
 * folders are the program's own folder and then the system root's driver subdirectory, each
 * included only when it can be determined. findCompanion returns the first case-insensitive match
 * in that order.
 */
#include "tool_support.h"

#include "platform/files.h"
#include "platform/system_root.h"

namespace tessel::papertable {

std::vector<std::filesystem::path> companionFolders(const char* argv0) {
  std::vector<std::filesystem::path> folders;
  // A null argv0 becomes an empty path, which has no parent and adds no folder.
  const std::filesystem::path self(argv0 ? argv0 : "");
  if (self.has_parent_path()) folders.push_back(self.parent_path());
  if (auto root = platform::SystemRoot::fromEnvironment()) folders.push_back(root->driverSubdirectory());
  return folders;
}

std::optional<std::filesystem::path> findCompanion(const char* argv0, std::string_view name) {
  for (const auto& dir : companionFolders(argv0))
    if (auto found = platform::findFileNoCase(dir, name)) return found;
  return std::nullopt;
}

unsigned systemCodePage() {
  if (auto root = platform::SystemRoot::fromEnvironment()) return root->locale().ansiCodePage;
  // Without a system root in the environment, code page 1252 is assumed.
  return 1252;
}

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    // Folds only ASCII A–Z, so bytes outside that range must match exactly.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(text[i]) != lower(suffix[i])) return false;
  }
  return true;
}

}  // namespace tessel::papertable

/*
 * Turns a table file name into a path, looking the file up without regard to case and returning
 * the path as given when no match turns up.
 */
#include "papertable/table_path.h"

#include <string>

#include "platform/files.h"
#include "platform/system_root.h"

namespace tessel::papertable {

std::filesystem::path resolveTablePath(std::string_view text) {
  std::string normal(text);
  for (char& c : normal)
    if (c == '\\') c = '/';
  const std::filesystem::path path(normal);
  const std::string name = path.filename().string();
  // A bare name is tried in the driver subdirectory of the system root first, then in the current
  // folder.
  if (!path.has_parent_path()) {
    if (auto root = platform::SystemRoot::fromEnvironment()) {
      if (auto found = platform::findFileNoCase(root->driverSubdirectory(), name)) return *found;
    }
    if (auto found = platform::findFileNoCase(".", name)) return *found;
    return path;
  }
  // An exact hit skips the case-blind scan of the parent folder.
  if (platform::fileExists(path)) return path;
  if (auto found = platform::findFileNoCase(path.parent_path(), name)) return *found;
  return path;
}

}  // namespace tessel::papertable

/*
 * Creates or reuses a per-user folder in the temporary directory and returns it only when it is a
 * real directory owned by this user with no group or other access bits.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/private_temp.h"

namespace fs = std::filesystem;

namespace tessel::platform {

std::optional<fs::path> privateTempDirectory(std::string* error) {
  const fs::path dir = tempDirectory() / ("tessel-" + std::to_string(::getuid()));
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = "cannot create " + dir.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0) {
    if (error) *error = "refusing the temporary folder " + dir.string() + ": not a private folder of this user";
    return std::nullopt;
  }
  // The empty component adds a trailing separator.
  return dir / "";
}

}  // namespace tessel::platform

/*
 * Loads native libraries with dlopen. A .dll name is mapped to the matching .so, and the file is
 * found with a case-insensitive search in its folder. Failures set the platform last-error code
 * and, if asked, a message; a missing symbol sets the proc-not-found code.
 */
#include <dlfcn.h>

#include "platform/files.h"
#include "platform/last_error.h"
#include "platform/shared_library.h"

namespace fs = std::filesystem;

namespace tessel::platform {

fs::path sharedObjectPath(const fs::path& systemName) {
  const std::string ext = systemName.extension().string();
  // Matches the extension .dll in any letter case, so "Driver.DLL" becomes "Driver.so".
  if (ext.size() == 4 && (ext[1] | 0x20) == 'd' && (ext[2] | 0x20) == 'l' && (ext[3] | 0x20) == 'l') {
    fs::path p = systemName;
    p.replace_extension(".so");
    return p;
  }
  return systemName;
}

std::unique_ptr<SharedLibrary> SharedLibrary::load(const fs::path& path, std::string* error) {
  const fs::path wanted = sharedObjectPath(path);
  const fs::path dir = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
  const auto actual = findFileNoCase(dir, wanted.filename().string());
  if (!actual) {
    if (error) *error = "library not found: " + wanted.string();
    setLastError(kErrorModNotFound);
    return nullptr;
  }
  const fs::path absolute = fs::absolute(*actual);
  // RTLD_NOW resolves all symbols at load time, so missing ones fail here; RTLD_LOCAL keeps them
  // out of the lookups of libraries loaded later.
  void* handle = ::dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    if (error) *error = "cannot load " + absolute.string() + ": " + (why ? why : "unknown error");
    setLastError(kErrorModNotFound);
    return nullptr;
  }
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle, absolute));
}

SharedLibrary::~SharedLibrary() { ::dlclose(handle_); }

void* SharedLibrary::symbol(std::string_view name) const {
  void* p = ::dlsym(handle_, std::string(name).c_str());
  if (!p) setLastError(kErrorProcNotFound);
  return p;
}

}  // namespace tessel::platform

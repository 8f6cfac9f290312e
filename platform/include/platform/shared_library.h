// Shared libraries loaded by the system's file names: "NAME.dll" stands for
// the shared object "NAME.so" in the same folder; the file name is matched
// without regard to case.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tessel::platform {

class SharedLibrary {
 public:
  // Loads the library; nothing (with `error` saying what failed and which
  // file) when it is missing or cannot be loaded.
  static std::unique_ptr<SharedLibrary> load(const std::filesystem::path& path, std::string* error = nullptr);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  void* symbol(std::string_view name) const;
  template <typename Fn>
  Fn function(std::string_view name) const {
    return reinterpret_cast<Fn>(symbol(name));
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  SharedLibrary(void* handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}
  void* handle_;
  std::filesystem::path path_;
};

// The file that a system name stands for: ".dll" becomes ".so".
std::filesystem::path sharedObjectPath(const std::filesystem::path& systemName);

}  // namespace tessel::platform

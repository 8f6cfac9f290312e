/*
 * Gives read-only access to a file's bytes by mapping regular non-empty files into memory and
 * reading anything else into an owned vector. data_ and size_ describe whichever source is used
 * and mapped_ tells which, and release and the move operations keep those fields consistent.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/files.h"

namespace tessel::platform {

std::optional<MappedFile> MappedFile::open(const std::filesystem::path& path, std::string* error) {
  MappedFile file;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    const auto size = static_cast<std::size_t>(st.st_size);
    int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
    // Where it is defined, MAP_POPULATE reads the pages in up front instead of on first access.
    flags |= MAP_POPULATE;
#endif
    void* p = ::mmap(nullptr, size, PROT_READ, flags, fd, 0);
    if (p != MAP_FAILED) {
      file.data_ = static_cast<const std::uint8_t*>(p);
      file.size_ = size;
      file.mapped_ = true;
    }
  }
  if (fd >= 0) ::close(fd);
  // A failed open, stat or mmap, an empty file or a non-regular file all fall back to readFile.
  if (file.mapped_) return file;
  // The reader reports a file that cannot be opened as every reader does.
  auto bytes = readFile(path, error);
  if (!bytes) return std::nullopt;
  file.copy_ = std::move(*bytes);
  file.data_ = file.copy_.data();
  file.size_ = file.copy_.size();
  return file;
}

MappedFile::MappedFile(MappedFile&& other) noexcept { *this = std::move(other); }

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this == &other) return *this;
  release();
  mapped_ = std::exchange(other.mapped_, false);
  copy_ = std::move(other.copy_);
  size_ = std::exchange(other.size_, 0);
  // A copy's data pointer is taken from this object's own vector after the move.
  data_ = mapped_ ? other.data_ : copy_.data();
  other.data_ = nullptr;
  return *this;
}

MappedFile::~MappedFile() { release(); }

void MappedFile::release() {
  if (mapped_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  mapped_ = false;
  data_ = nullptr;
  size_ = 0;
  copy_.clear();
}

}  // namespace tessel::platform

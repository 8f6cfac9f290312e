/*
 * Implements the program's file operations on POSIX calls: whole-file and piecewise reads, atomic
 * replacement through a temporary file, attribute and existence checks, and case-insensitive path
 * lookup. Failures go through fail, which fills the optional message and sets the last error code
 * that callers read afterwards. The whole-file reads share readWhole, and each whole-file write
 * ends in writeFileAtomicParts, whose temporary files get a stop cleanup once
 * removeUnfinishedWritesOnStop has been called.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <new>

#include "common/ascii_text.h"
#include "platform/file_kind.h"
#include "platform/files.h"
#include "platform/last_error.h"
#include "platform/process_memory.h"
#include "platform/stop_cleanup.h"

namespace fs = std::filesystem;

namespace tessel::platform {
namespace {

void fail(std::string* error, const std::string& what, const fs::path& path, int err) {
  if (error) *error = what + " " + path.string() + ": " + std::strerror(err);
  // Any errno other than not-found or denied maps to the write-fault code, even for a failed read.
  setLastError(err == ENOENT ? kErrorFileNotFound : err == EACCES || err == EPERM ? kErrorAccessDenied : kErrorWriteFault);
}


// Loops because write may accept fewer bytes than asked, and retries after a signal.
bool writeAll(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

fs::path tempDirectory() {
  const char* env = std::getenv("TMPDIR");
  fs::path dir = (env && *env) ? fs::path(env) : fs::path("/tmp");
  // Appending an empty name leaves a trailing separator: /tmp becomes /tmp/.
  return dir / "";  // trailing separator
}

bool fileExists(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool sameFile(const fs::path& a, const fs::path& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool isReadOnly(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  // Read-only means no write bit for owner, group or others; a path that cannot be stat'ed counts
  // as not read-only.
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool setReadOnly(const fs::path& path, bool readOnly, std::string* error) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    fail(error, "cannot read the attributes of", path, errno);
    return false;
  }
  mode_t mode = st.st_mode & 07777;
  // Clearing removes every write bit, but setting adds only the owner's, so r--r--r-- becomes
  // rw-r--r--.
  mode = readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  if (::chmod(path.c_str(), mode) != 0) {
    fail(error, "cannot change the attributes of", path, errno);
    return false;
  }
  return true;
}

namespace {

// Reads a whole file straight into a buffer of its size (with room for
// `capacityFor(size)` when given); a file that grows while it is read, or
// reports no size, continues in steps.
template <typename Buffer>
std::optional<Buffer> readWhole(const fs::path& path, std::size_t (*capacityFor)(std::size_t), std::string* error,
                                std::size_t leadingRoom = 0) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fail(error, "cannot open", path, errno);
    return std::nullopt;
  }
  struct stat st;
  std::size_t expected = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) expected = static_cast<std::size_t>(st.st_size);
  Buffer out;
  try {
    // leadingRoom zero bytes come before the file data in the result; capacityFor may ask for more
    // capacity than the file size.
    out.reserve(leadingRoom + std::max(expected, capacityFor ? capacityFor(expected) : expected));
    preferLargePages(out.data(), out.capacity());
    out.resize(leadingRoom + expected + 1);  // one byte more shows the end without a second call
  } catch (const std::bad_alloc&) {
    ::close(fd);
    fail(error, "no memory to read", path, ENOMEM);
    return std::nullopt;
  }
  std::size_t used = leadingRoom;
  for (;;) {
    if (used == out.size()) out.resize(out.size() + 65536);
    const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(error, "cannot read", path, errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(used);
  return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> readFile(const fs::path& path, std::string* error) {
  return readWhole<std::vector<std::uint8_t>>(path, nullptr, error);
}

std::optional<std::string> readTextFile(const fs::path& path, std::string* error) {
  return readWhole<std::string>(path, nullptr, error);
}

std::optional<std::vector<std::uint8_t>> readFileReserving(const fs::path& path, std::size_t (*capacityFor)(std::size_t),
                                                           std::string* error, std::size_t leadingRoom) {
  return readWhole<std::vector<std::uint8_t>>(path, capacityFor, error, leadingRoom);
}

bool readFileInPieces(const fs::path& path, std::size_t pieceSize,
                      const std::function<bool(std::span<const std::uint8_t>, std::uint64_t)>& take,
                      std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fail(error, "cannot open", path, errno);
    return false;
  }
  // A pieceSize of zero reads one byte at a time. The buffer is reused, so a span given to take is
  // valid only during that call.
  std::vector<std::uint8_t> piece(std::max<std::size_t>(pieceSize, 1));
  std::uint64_t offset = 0;
  for (;;) {
    const ssize_t n = ::read(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fail(error, "cannot read", path, errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    // take gets each piece with its file offset; returning false stops the read and returns false
    // with no message set.
    if (!take(std::span<const std::uint8_t>(piece.data(), static_cast<std::size_t>(n)), offset)) {
      ::close(fd);
      return false;
    }
    offset += static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  return true;
}

bool writeFileAtomic(const fs::path& path, std::span<const std::uint8_t> bytes, std::string* error) {
  const std::span<const std::uint8_t> parts[] = {bytes};
  return writeFileAtomicParts(path, parts, error);
}

namespace {
std::atomic<bool> g_removeUnfinishedWrites{false};
}  // namespace

void removeUnfinishedWritesOnStop() { g_removeUnfinishedWrites = true; }

bool writeFileAtomicParts(const fs::path& path, std::span<const std::span<const std::uint8_t>> parts,
                          std::string* error) {
  mode_t mode = 0644;
  struct stat st;
  // An existing target keeps its permission bits, and a read-only target is refused before
  // anything is written; a new file gets 0644 less the umask.
  if (::stat(path.c_str(), &st) == 0) {
    if (isReadOnly(path)) {
      fail(error, "cannot write the read-only file", path, EACCES);
      return false;
    }
    mode = st.st_mode & 07777;
  }
  static std::atomic<unsigned> counter{0};
  // The temporary file sits beside the target, so rename can replace the target atomically within
  // one filesystem. The pid and counter keep names unique across processes and threads, for
  // example report.txt.tmp4012-7, and O_EXCL refuses a name that already exists.
  const fs::path tmp = path.string() + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    fail(error, "cannot create", tmp, errno);
    return false;
  }
  std::unique_ptr<StopCleanup> unfinished;
  // Only after removeUnfinishedWritesOnStop does this register a cleanup that unlinks the
  // temporary file if the program is stopped mid-write.
  if (g_removeUnfinishedWrites) unfinished = StopCleanup::add([tmp] { ::unlink(tmp.c_str()); });
  bool ok = true;
  for (const auto& part : parts) ok = ok && writeAll(fd, part.data(), part.size());
  // fsync pushes the data to disk before rename makes it appear under the target name.
  ok = ok && ::fsync(fd) == 0;
  // errno is saved before close, which could change it.
  const int err = errno;
  ::close(fd);
  if (!ok) {
    ::unlink(tmp.c_str());
    fail(error, "cannot write", path, err);
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    ::unlink(tmp.c_str());
    fail(error, "cannot replace", path, e);
    return false;
  }
  return true;
}

bool writeFileAtomic(const fs::path& path, std::string_view text, std::string* error) {
  return writeFileAtomic(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

bool copyFile(const fs::path& from, const fs::path& to, std::string* error) {
  // Copies through memory. The destination keeps its own mode if it exists and otherwise gets
  // 0644; the source's mode is not used.
  auto bytes = readFile(from, error);
  if (!bytes) return false;
  return writeFileAtomic(to, *bytes, error);
}

bool deleteFile(const fs::path& path, std::string* error) {
  if (::unlink(path.c_str()) != 0) {
    fail(error, "cannot delete", path, errno);
    return false;
  }
  return true;
}

std::optional<fs::path> findFileNoCase(const fs::path& dir, std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  std::error_code ec;
  // An exact match is tried first. Otherwise the first name in directory order that matches
  // ignoring case wins, so with both A.txt and a.TXT present, a search for a.txt depends on that
  // order.
  if (fs::exists(dir / name, ec)) return dir / name;
  std::optional<fs::path> found;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (equalsIgnoreCase(it->path().filename().string(), name)) {
      found = it->path();
      break;
    }
  }
  return found;
}

std::optional<fs::path> resolveNoCase(const fs::path& base, std::string_view relative) {
  fs::path current = base;
  std::size_t pos = 0;
  // Splits on both '/' and '\\' and skips empty and "." parts. For example, Fonts\arial.TTF
  // resolves Fonts, then arial.TTF, each by case-insensitive lookup, and an empty string gives
  // base.
  while (pos <= relative.size()) {
    std::size_t sep = relative.find_first_of("/\\", pos);
    if (sep == std::string_view::npos) sep = relative.size();
    const std::string_view part = relative.substr(pos, sep - pos);
    if (!part.empty() && part != ".") {
      if (part == "..") return std::nullopt;  // stay below the base
      auto next = findFileNoCase(current, part);
      if (!next) return std::nullopt;
      current = *next;
    }
    pos = sep + 1;
  }
  return current;
}

std::optional<std::string> inputFileProblem(const std::filesystem::path& path) {
  struct stat st {};
  // stat follows symlinks, so a link to a regular file is accepted.
  if (::stat(path.c_str(), &st) != 0) return path.string() + ": " + std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return path.string() + " is not a regular file";
  return std::nullopt;
}

std::optional<std::string> outputFileProblem(const std::filesystem::path& path) {
  struct stat st {};
  // lstat does not follow links, so a symlink at the output path is reported, while a missing path
  // passes.
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;  // made anew
  if (!S_ISREG(st.st_mode)) return path.string() + " exists and is not a regular file";
  return std::nullopt;
}

}  // namespace tessel::platform

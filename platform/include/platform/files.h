// File services: the temporary folder, the read-only attribute, copying with
// overwrite, whole-file reads and atomic writes, and the case-insensitive
// look-up of a file name (the system's file names compare without regard to
// case).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessel::platform {

// $TMPDIR, else /tmp; always with a trailing separator (as the original's
// temporary path has one).
std::filesystem::path tempDirectory();

bool fileExists(const std::filesystem::path& path);
// Whether both names lead to one existing file (a link or another spelling
// of the same path included): a program must not write over its own input.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);
bool isReadOnly(const std::filesystem::path& path);
bool setReadOnly(const std::filesystem::path& path, bool readOnly, std::string* error = nullptr);

// Copies a file, replacing the target (also a read-only one is refused, as on
// the original platform: callers clear the attribute first).
bool copyFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error = nullptr);
bool deleteFile(const std::filesystem::path& path, std::string* error = nullptr);

std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path, std::string* error = nullptr);
// The file as text, read straight into the string.
std::optional<std::string> readTextFile(const std::filesystem::path& path, std::string* error = nullptr);
// The same, with room reserved (not touched) for `capacityFor(file size)`
// bytes, so a caller can build its result in the buffer in place; the text
// starts after `leadingRoom` zero bytes.
std::optional<std::vector<std::uint8_t>> readFileReserving(const std::filesystem::path& path,
                                                           std::size_t (*capacityFor)(std::size_t),
                                                           std::string* error = nullptr,
                                                           std::size_t leadingRoom = 0);
// Reads a file from its start in pieces of at most `pieceSize` bytes, one in
// memory at a time, handing each to `take` with the file's offset of its
// first byte; `take` returning false stops the reading (and the call returns
// false without an error of its own). False, with `error` naming the file and
// the reason, when it cannot be opened or read.
bool readFileInPieces(const std::filesystem::path& path, std::size_t pieceSize,
                      const std::function<bool(std::span<const std::uint8_t> piece, std::uint64_t offset)>& take,
                      std::string* error = nullptr);
// Command-line programs call this once at start: from then on a stop
// signal (SIGINT, SIGTERM, SIGHUP) in the middle of an atomic write removes
// its temporary file before the program ends, so an interrupted run leaves
// nothing behind. Libraries and services leave it alone: it puts in place
// the process's stop signal handlers (stop_cleanup.h).
void removeUnfinishedWritesOnStop();
// Writes through a temporary file in the same folder and a rename.
bool writeFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string* error = nullptr);
bool writeFileAtomic(const std::filesystem::path& path, std::string_view text, std::string* error = nullptr);
// The same for a file made of parts that lie apart, written one after another.
bool writeFileAtomicParts(const std::filesystem::path& path, std::span<const std::span<const std::uint8_t>> parts,
                          std::string* error = nullptr);

// The entry of `dir` whose name equals `name` without regard to ASCII case;
// an exact match wins. Nothing when none exists.
std::optional<std::filesystem::path> findFileNoCase(const std::filesystem::path& dir, std::string_view name);
// A path relative to `base` ("3/QMV73i6.dll") resolved one component at a
// time without regard to case; nothing when a component is missing.
std::optional<std::filesystem::path> resolveNoCase(const std::filesystem::path& base, std::string_view relative);

}  // namespace tessel::platform

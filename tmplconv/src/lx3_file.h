// LX3 files: a 128-byte file header (signature, data kind, checksum, data
// length, source time and names) followed by content of the data kind. Files
// are built in memory and written in one piece.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "common/byte_writer.h"

namespace tessel::tmplconv {

inline constexpr std::size_t kLx3HeaderSize = 128;

namespace lx3 {
inline constexpr std::size_t kKindOffset = 6;
inline constexpr std::size_t kChecksumOffset = 14;
inline constexpr std::size_t kDataLengthOffset = 16;
inline constexpr std::size_t kSourceTimeOffset = 20;
inline constexpr std::size_t kSourceNameOffset = 32;
inline constexpr std::size_t kSourceNameField = 16;  // at most 14 bytes, then zeros
inline constexpr std::size_t kSourceNameMax = 14;
inline constexpr std::size_t kDatabaseNameOffset = 48;
inline constexpr std::size_t kDatabaseNameField = 80;  // at most 79 bytes, then zeros
}  // namespace lx3

// The header image before finishing: 0x90 0x80 "710" and zeros.
std::vector<std::uint8_t> lx3HeaderImage();

// Sum of the bytes after the header, modulo 65536.
std::uint16_t lx3Checksum(const std::vector<std::uint8_t>& file);

// Sum of the bytes, modulo 2^32 (the checksum of content in parts).
std::uint32_t byteSum(std::span<const std::uint8_t> bytes);

// Fills the header of a file whose content after the header is
// `dataLength` bytes that sum to `sum` (see finishLx3).
void finishLx3Header(std::span<std::uint8_t> header, std::uint32_t dataLength, std::uint32_t sum,
                     std::uint16_t kind, const std::filesystem::path& source, bool sourceMayHoldSections = true);

// Fills the header of a complete file: data kind, checksum, data length and,
// from the source file, its last-write time, its name and the database its
// "Template" section names.
// `sourceMayHoldSections` false (a source without any "[") spares reading
// the source again for its "Template" section.
void finishLx3(std::vector<std::uint8_t>& file, std::uint16_t kind, const std::filesystem::path& source,
               bool sourceMayHoldSections = true);

// A file name without directory, cut before its first ".".
std::string baseNameBeforeDot(const std::string& path);

// Writes the file; false (with a message) when it cannot be written.
bool writeLx3(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string* error = nullptr);

}  // namespace tessel::tmplconv

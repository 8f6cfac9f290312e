// The compiled paper table file (".qld"): a 32-byte prefix that identifies,
// sizes and checksums the file, the 118-byte QldHeader, then the records of
// kinds 1, 5 and 6 for every paper, each kind in one block in paper order.
//
//   0  "TQLD"          magic
//   4  u16 version     1
//   6  u16 flags       0
//   8  u32 file size   whole file, in bytes
//  12  u32 CRC-32      (IEEE 802.3) of bytes 16 to the end
//  16  u32 papers      N, at most kMaxTablePapers
//  20  u16 118, u16 252, u16 272, u16 127   sizes of header and record kinds
//  28  u32 reserved    0
//  32  QldHeader, N x 252, N x 272, N x 127
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "papertable/qld_layout.h"

namespace tessel::papertable {

inline constexpr std::array<std::uint8_t, 4> kQldMagic = {'T', 'Q', 'L', 'D'};
inline constexpr std::uint16_t kQldVersion = 1;
inline constexpr std::size_t kQldPrefixSize = 32;
inline constexpr std::uint32_t kMaxTablePapers = 1000;

using CapabilityRecord = std::array<std::uint8_t, kCapabilityRecordSize>;
using AdjustedRecord = std::array<std::uint8_t, kPaperRecordSize>;
using MediaBlob = std::array<std::uint8_t, kMediaBlobSize>;
using QldHeaderBytes = std::array<std::uint8_t, kHeaderSize>;

struct QldTableImage {
  QldHeaderBytes header{};
  std::vector<CapabilityRecord> capability;  // kind 1
  std::vector<AdjustedRecord> adjusted;      // kind 5
  std::vector<MediaBlob> media;              // kind 6
};

// CRC-32 (reflected, polynomial 0xEDB88320), as zlib computes it.
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

// The file bytes of a table whose three kinds have the same count.
std::vector<std::uint8_t> encodeQld(const QldTableImage& table);

// Reads a file strictly: magic, version, sizes, length, checksum, reserved
// fields and record counts must all agree. Nothing (with `error`) otherwise.
std::optional<QldTableImage> decodeQld(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

}  // namespace tessel::papertable

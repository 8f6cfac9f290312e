// The printer paper data file: an optional 4-byte region tag ("JJJJ" or
// "EEEE"), the command ESC i U w, a record count N (one byte), then N
// records of 127 bytes: a lead byte and the 126-byte printer paper record.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "papertable/qld_file.h"

namespace tessel::papertable {

inline constexpr std::array<std::uint8_t, 4> kPaperDataCommand = {0x1B, 0x69, 0x55, 0x77};
inline constexpr std::size_t kMaxPaperDataRecords = 255;

struct PaperDataFile {
  std::string regionTag;            // "JJJJ", "EEEE" or empty
  std::vector<MediaBlob> records;   // lead byte + printer paper record
};

// The file bytes; nothing when there are more than 255 records.
std::optional<std::vector<std::uint8_t>> encodePaperData(const std::vector<MediaBlob>& records);

// Reads a file strictly: the command, the count and exactly that many records.
std::optional<PaperDataFile> decodePaperData(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

}  // namespace tessel::papertable

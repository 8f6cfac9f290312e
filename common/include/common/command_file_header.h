// The 16-byte header in front of the payload of a printer command file that
// the paper size tool and the settings utility save.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tessel {

struct CommandFileHeader {
  static constexpr std::size_t kSize = 16;
  static constexpr std::array<std::uint8_t, 4> kMagic = {0x1B, 0x69, 0x55, 0x4F};  // ESC i U O
  static constexpr std::uint8_t kMarker = 0x10;

  std::uint8_t seriesCode = 0;
  std::uint8_t modelCode = 0;
  std::uint32_t payloadLength = 0;

  std::array<std::uint8_t, kSize> toBytes() const;
  // Parses the first 16 bytes; nothing when they are too few or not a header.
  static std::optional<CommandFileHeader> parse(std::span<const std::uint8_t> bytes);
};

// Header followed by the payload, the whole content of a command file.
std::vector<std::uint8_t> makeCommandFile(std::uint8_t seriesCode, std::uint8_t modelCode,
                                          std::span<const std::uint8_t> payload);

}  // namespace tessel

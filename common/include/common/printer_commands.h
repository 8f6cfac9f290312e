// Bytes of the printer's command language that more than one program sends.
#pragma once

#include <array>
#include <cstdint>

namespace tessel::cmd {

inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::uint8_t kCommandPrefix = 0x69;  // 'i', second byte of most commands

// ESC i a n: switch the command mode.
inline constexpr std::uint8_t kModeSwitch = 0x61;            // 'a'
inline constexpr std::uint8_t kModeRaster = 0x01;            // before raster or settings data
inline constexpr std::uint8_t kModeCommand = 0xFF;           // after settings or paper data

inline constexpr std::uint8_t kMediaDefinition = 0x55;       // ESC i U w 01 + 127 bytes
inline constexpr std::uint8_t kMediaDefinitionSub = 0x77;    // 'w'
inline constexpr std::uint8_t kPrintInformation = 0x7A;      // ESC i z + P1..P10
inline constexpr std::uint8_t kModeSettings = 0x4D;          // ESC i M + 1 byte
inline constexpr std::uint8_t kFeedAmount = 0x64;            // ESC i d + 2 bytes

// Raster section.
inline constexpr std::uint8_t kCompressionMode = 0x4D;       // 'M' + 00 or 02
inline constexpr std::uint8_t kCompressionNone = 0x00;
inline constexpr std::uint8_t kCompressionPackBits = 0x02;
inline constexpr std::uint8_t kRasterLine = 0x67;            // 'g' 00 n + n bytes
inline constexpr std::uint8_t kBlankLine = 0x5A;             // 'Z'

inline constexpr std::uint8_t kPrint = 0x0C;                 // print the label
inline constexpr std::uint8_t kPrintAndFeed = 0x1A;          // print and feed the last page
inline constexpr std::array<std::uint8_t, 2> kInitialise = {kEsc, 0x40};  // ESC @

inline constexpr std::array<std::uint8_t, 4> kSelectRaster = {kEsc, kCommandPrefix, kModeSwitch, kModeRaster};
inline constexpr std::array<std::uint8_t, 4> kSelectCommand = {kEsc, kCommandPrefix, kModeSwitch, kModeCommand};

// Print information flags (P1).
inline constexpr std::uint8_t kInfoAlways = 0x80;
inline constexpr std::uint8_t kInfoQuality = 0x40;
inline constexpr std::uint8_t kInfoLength = 0x08;
inline constexpr std::uint8_t kInfoWidth = 0x04;
inline constexpr std::uint8_t kInfoMediaType = 0x02;

// Media types (P2).
inline constexpr std::uint8_t kMediaContinuous = 0x0A;
inline constexpr std::uint8_t kMediaDieCut = 0x0B;

}  // namespace tessel::cmd

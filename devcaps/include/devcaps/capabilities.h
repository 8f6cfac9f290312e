// The answers of MyDeviceCapabilities: capability numbers 257 to 279 over the
// loaded paper groups, scaled by the caller's device mode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devcaps/paper_groups.h"

namespace tessel::devcaps {

inline constexpr std::uint32_t kCapabilityError = 0xFFFFFFFF;

enum Capability : std::uint16_t {
  kCapPapers = 257,           // paper records
  kCapIdentification = 269,   // fixed identification value
  kCapFeedLengths = 270,      // two feed length records
  kCapFeedLengthCount = 271,
  kCap274 = 274,
  kCap275 = 275,
  kCap276 = 276,
  kCapTableKind = 278,        // table kind characters
  kCapPositions = 279,        // position records
};

// Capability 269: the value whose little-endian bytes spell "T740". Callers
// compare against it to know they talk to this library.
inline constexpr std::uint32_t kIdentificationValue = 0x30343754;

inline constexpr std::size_t kPaperRecordBytes = 138;
inline constexpr std::size_t kFeedLengthRecordBytes = 103;
inline constexpr std::size_t kPositionRecordBytes = 20;

// Offsets in the narrow-character device mode that the caller hands in.
inline constexpr std::size_t kDevModeSizeOffset = 36;          // dmSize
inline constexpr std::size_t kDevModePrintQualityOffset = 58;  // dmPrintQuality
inline constexpr std::size_t kDevModeYResolutionOffset = 64;   // dmYResolution

struct Scale {
  int x = 1;
  int y = 1;
};
// y = 2 when dmYResolution is twice the table's vertical resolution, x = 2
// when dmPrintQuality is twice its horizontal one. A device mode whose dmSize
// does not reach those fields scales by 1.
Scale scaleFrom(const std::uint8_t* devMode, const TableValues& table);

// The answer to one capability. `groups` null means the library failed to
// load: every capability then returns kCapabilityError. `output` may be null;
// the caller sizes it from a first call with a null output.
std::uint32_t answerCapability(const PaperGroups* groups, std::uint16_t capability, std::uint8_t* output,
                               const std::uint8_t* devMode);

}  // namespace tessel::devcaps

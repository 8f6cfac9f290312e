// The entry of the paper table library, the only reader of compiled paper
// tables (".qld"): its function table and the record kinds it delivers. The
// library is loaded by file name ("QMV73i6.dll" and others) and filled in
// through QLD_InitializeW (UTF-16 paths) or QLD_InitializeA (narrow paths).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessel::qld {

struct QldTable {
  std::uintptr_t size;  // set by the caller to sizeof(QldTable)
  int (*open)(void** handle, const void* path);  // W: UTF-16 path, A: narrow path
  void (*close)(void* handle);
  int (*readHeader)(void* handle, int level, void* buffer, std::uint32_t size, std::uint32_t* written);
  int (*readRecords)(void* handle, int kind, void* buffer, std::uint32_t size, std::uint32_t* needed,
                     std::uint32_t* count);
};
static_assert(sizeof(void*) != 8 || sizeof(QldTable) == 40, "the table is 40 bytes in 64-bit code");

using InitializeFn = int (*)(QldTable*);
inline constexpr const char* kInitializeW = "QLD_InitializeW";
inline constexpr const char* kInitializeA = "QLD_InitializeA";

inline constexpr int kHeaderLevel = 1;
inline constexpr std::uint32_t kHeaderSize = 118;        // QldHeader

inline constexpr int kKindCapabilityRecord = 1;           // 252-byte paper records
inline constexpr int kKindPaperRecord = 5;                // 272-byte paper records with adjustments
inline constexpr int kKindMediaBlob = 6;                  // 127-byte media definitions
inline constexpr std::uint32_t kCapabilityRecordSize = 252;
inline constexpr std::uint32_t kPaperRecordSize = 272;
inline constexpr std::uint32_t kMediaBlobSize = 127;

// Offsets of the header fields that readers use.
inline constexpr std::size_t kHeaderKind = 0;              // '0'..'3'; 255 rejects the table
inline constexpr std::uint8_t kHeaderKindUnusable = 255;
inline constexpr std::size_t kHeaderKind2 = 1;
inline constexpr std::size_t kHeaderDeviceName = 2;        // 32 UTF-16 units
inline constexpr std::size_t kHeaderDefaultPaper = 90;     // u16
inline constexpr std::size_t kHeaderDefaultLengthTenths = 92;  // u16
inline constexpr std::size_t kHeaderDefaultLengthDots = 94;    // u16
inline constexpr std::size_t kHeaderXResolution = 98;      // u16
inline constexpr std::size_t kHeaderYResolution = 100;     // u16

inline constexpr std::size_t kMediaBlobPaperCode = 21;     // u16; byte 0 nonzero marks a usable blob

}  // namespace tessel::qld

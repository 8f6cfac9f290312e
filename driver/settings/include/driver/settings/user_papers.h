// The user paper file "QMV73v.dat" (subfolder "3" of the printer driver
// directory, written outside the driver): a 10-byte header whose 16-bit word
// at offset 4 is the record count, then 142-byte records. User paper n
// (1-based) is printed as paper code 316 + n on the paper of its base code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "driver/settings/fixed_record.h"

namespace tessel::driver {

inline constexpr std::string_view kUserPaperFileName = "QMV73v.dat";
inline constexpr std::size_t kUserPaperHeaderSize = 10;
inline constexpr std::size_t kUserPaperRecordSize = 142;
inline constexpr std::size_t kUserPaperMaxRecords = 23;
inline constexpr std::size_t kUserPaperMaxFileSize = 3266;  // header + 23 records

class UserPaperRecord : public FixedRecord<kUserPaperRecordSize> {
 public:
  using FixedRecord::FixedRecord;
  UserPaperRecord() = default;

  // The name as stored (ANSI text up to its first zero byte).
  std::string name() const {
    std::string out;
    for (std::size_t i = 0; i < 128 && u8At(i) != 0; ++i) out.push_back(static_cast<char>(u8At(i)));
    return out;
  }
  std::uint8_t mediaClass() const { return u8<128>(); }
  void setMediaClass(std::uint8_t v) { setU8<128>(v); }
  std::int16_t baseCode() const { return i16<130>(); }  // the paper code it is printed as
  void setBaseCode(std::int16_t v) { setU16<130>(static_cast<std::uint16_t>(v)); }
  std::int32_t length() const { return i32<134>(); }  // hundredths of a millimetre
  void setLength(std::int32_t v) { setU32<134>(static_cast<std::uint32_t>(v)); }
  std::int32_t feedMargin() const { return i32<138>(); }  // hundredths of a millimetre
  void setFeedMargin(std::int32_t v) { setU32<138>(static_cast<std::uint32_t>(v)); }
  // The length in tenths of a millimetre, rounded.
  int lengthTenths() const { return static_cast<int>((std::int64_t{length()} + 5) / 10); }
};
static_assert(sizeof(UserPaperRecord) == kUserPaperRecordSize);

using UserPapers = std::vector<UserPaperRecord>;

// The records of a user paper file's bytes: at most 23, no more than the
// header's count and than the bytes hold. A file larger than 3266 bytes or
// shorter than its header yields none.
UserPapers parseUserPaperFile(std::span<const std::uint8_t> bytes);
// Reads and parses the file; a missing or unreadable file yields none.
UserPapers readUserPaperFile(const std::filesystem::path& path);

}  // namespace tessel::driver

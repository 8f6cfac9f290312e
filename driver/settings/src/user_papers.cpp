/*
 * Turns the raw bytes of a user paper file into UserPapers records. A fixed-size header holds a
 * 16-bit declared count at byte 4. Fixed-size records follow it. A file that is missing or
 * unreadable gives an empty list.
 */
#include "driver/settings/user_papers.h"

#include <algorithm>

#include "common/byte_writer.h"
#include "platform/files.h"

namespace tessel::driver {

UserPapers parseUserPaperFile(std::span<const std::uint8_t> bytes) {
  // A file over the size limit, or too short for its header, gives an empty list rather than an
  // error.
  if (bytes.size() > kUserPaperMaxFileSize || bytes.size() < kUserPaperHeaderSize) return {};
  const std::size_t declared = loadU16(bytes, 4);
  const std::size_t held = (bytes.size() - kUserPaperHeaderSize) / kUserPaperRecordSize;
  // The smallest of the declared count, the whole records present and the cap wins. For example, a
  // declared 5 with 3 records held reads 3.
  const std::size_t count = std::min({declared, held, kUserPaperMaxRecords});
  UserPapers out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    out.emplace_back(bytes.subspan(kUserPaperHeaderSize + i * kUserPaperRecordSize, kUserPaperRecordSize));
  return out;
}

UserPapers readUserPaperFile(const std::filesystem::path& path) {
  auto bytes = platform::readFile(path);
  if (!bytes) return {};
  return parseUserPaperFile(*bytes);
}

}  // namespace tessel::driver

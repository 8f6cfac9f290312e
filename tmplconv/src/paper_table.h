// The printer's media definitions, read from the printer paper data files of
// the driver directory and looked up by paper ID.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace tessel::tmplconv {

inline constexpr std::size_t kPaperRecordSize = 126;
inline constexpr std::size_t kPaperTableCapacity = 99;
inline constexpr int kDefaultMargin = 24;  // dots

// One 126-byte media record; fields this library reads are named, the rest
// is carried unchanged into LX3 files.
struct PaperRecord {
  std::array<std::uint8_t, kPaperRecordSize> bytes{};

  static PaperRecord preset();  // byte 0 = 2, bytes 76..107 blanks, rest 0
  std::uint16_t mediaWidth() const;      // offset 2, tenths of a millimetre
  std::uint16_t printableBand() const;   // offset 7, dots
  std::uint16_t printableWidth() const;  // offset 9, dots
  std::uint16_t paperId() const;         // offset 20
};

class PaperTable {
 public:
  void clear() { records_.clear(); }
  std::size_t size() const { return records_.size(); }
  const PaperRecord* find(std::uint16_t paperId) const;
  // The first entry, or the preset record when the table is empty.
  PaperRecord first() const;

  // Merges one paper data file's content: records replace entries with equal
  // paper IDs, others are appended up to the capacity. A short or malformed
  // content leaves the table as it was.
  void merge(std::span<const std::uint8_t> fileContent);
  // Loads a file; false when it cannot be opened (the caller then tries the
  // next place).
  bool load(const std::filesystem::path& path);

 private:
  std::vector<PaperRecord> records_;
};

// Left margin in dots of a template printed on a paper; 24 when unknown.
int paperMargin(const PaperRecord* record);

}  // namespace tessel::tmplconv

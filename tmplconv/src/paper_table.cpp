/*
 * Keeps up to 99 printer media records and merges paper data files into them by paper ID. merge
 * checks an optional four-byte lead, a command prefix and a one-byte record count, then copies
 * each record without its file lead byte; load reads a file through the platform layer and hands
 * the bytes to merge. paperMargin derives a left margin from one record's media and printable
 * widths.
 */
#include "paper_table.h"

#include <algorithm>
#include <cstring>

#include "common/byte_writer.h"
#include "platform/files.h"

namespace tessel::tmplconv {
namespace {
constexpr std::size_t kFileRecordSize = 127;  // lead byte + record
constexpr std::uint8_t kCommandPrefix[4] = {0x1B, 0x69, 0x55, 0x77};
}  // namespace

PaperRecord PaperRecord::preset() {
  PaperRecord r;
  r.bytes[0] = 2;
  std::fill(r.bytes.begin() + 76, r.bytes.begin() + 108, ' ');
  return r;
}

std::uint16_t PaperRecord::mediaWidth() const { return loadU16(bytes, 2); }
std::uint16_t PaperRecord::printableBand() const { return loadU16(bytes, 7); }
std::uint16_t PaperRecord::printableWidth() const { return loadU16(bytes, 9); }
std::uint16_t PaperRecord::paperId() const { return loadU16(bytes, 20); }

const PaperRecord* PaperTable::find(std::uint16_t paperId) const {
  for (const auto& r : records_)
    if (r.paperId() == paperId) return &r;
  return nullptr;
}

// Returns a copy, so callers cannot change the table through it.
PaperRecord PaperTable::first() const { return records_.empty() ? PaperRecord::preset() : records_.front(); }

void PaperTable::merge(std::span<const std::uint8_t> content) {
  std::size_t at = 0;
  if (content.size() < 4) return;
  // A "JJJJ" or "EEEE" lead moves the command prefix four bytes on; any other start is read as the
  // prefix itself.
  if (std::memcmp(content.data(), "JJJJ", 4) == 0 || std::memcmp(content.data(), "EEEE", 4) == 0) at = 4;
  if (content.size() < at + 5 || std::memcmp(content.data() + at, kCommandPrefix, 4) != 0) return;
  // One byte, so a file holds at most 255 records.
  const std::size_t count = content[at + 4];
  at += 5;
  // All records must be present or nothing merges: a count of 3 needs 381 bytes after the count
  // byte.
  if (content.size() - at < count * kFileRecordSize) return;
  // A full table still takes replacements of paper IDs it holds.
  for (std::size_t i = 0; i < count; ++i) {
    PaperRecord record;
    // The + 1 skips each 127-byte file record's lead byte.
    const auto* src = content.data() + at + i * kFileRecordSize + 1;
    std::copy(src, src + kPaperRecordSize, record.bytes.begin());
    auto same = std::find_if(records_.begin(), records_.end(),
                             [&](const PaperRecord& r) { return r.paperId() == record.paperId(); });
    // Replacement happens even in a full table; only new IDs are dropped at capacity.
    if (same != records_.end()) {
      *same = record;
    } else if (records_.size() < kPaperTableCapacity) {
      records_.push_back(record);
    }
  }
}

bool PaperTable::load(const std::filesystem::path& path) {
  auto bytes = platform::readFile(path);
  if (!bytes) return false;
  merge(*bytes);
  return true;
}

int paperMargin(const PaperRecord* record) {
  if (!record || record->mediaWidth() == 0) return kDefaultMargin;
  // Width 62 gives 62 * 2030 / 254 = 495 dots; with printable width 425 the margin is (495 - 425)
  // / 2 = 35, and a negative difference gives 0.
  const int widthDots = record->mediaWidth() * 2030 / 254;
  return std::max(0, (widthDots - static_cast<int>(record->printableWidth())) / 2);
}

}  // namespace tessel::tmplconv

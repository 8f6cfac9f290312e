// The capabilities library's view of the model's preset paper table: the
// table values it answers with and three groups of papers, each as paper
// summaries and position records, built from the 252-byte paper records
// (kind 1) that the paper table library delivers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessel::devcaps {

inline constexpr std::size_t kCapabilityRecordSize = 252;

// Table values; the header of the table replaces each default.
struct TableValues {
  std::uint8_t kind1 = '7';
  std::uint8_t kind2 = '2';
  std::int32_t defaultLengthDots = 1218;
  std::int32_t defaultLengthTenths = 1524;
  std::int32_t xResolution = 203;
  std::int32_t yResolution = 203;
};

// The defaults replaced by the 118-byte table header (kind bytes 0 and 1,
// 16-bit values at 94, 92, 98 and 100). A resolution of 0 in the header keeps
// the default, since both are divisors.
TableValues tableValuesFromHeader(std::span<const std::uint8_t> header);

// Summary flags.
inline constexpr std::uint32_t kSummaryTapeFlag = 0x10;     // kinds 8, 11, 75 and 139
inline constexpr std::uint32_t kSummaryGroupAFlag = 0x40;   // kinds 138 and 139

// One paper as the capability answers describe it. "Across" is the head
// direction, "along" the feed direction.
struct PaperSummary {
  std::int32_t acrossDots = 0, alongDots = 0;
  std::int32_t acrossTenths = 0, alongTenths = 0;
  std::int32_t acrossMarginDots = 0, alongMarginDots = 0;
  std::int32_t acrossPrintableDots = 0, alongPrintableDots = 0;
  std::int32_t acrossPrintableTenths = 0, alongPrintableTenths = 0;
  std::string name1, name2;  // ANSI code page, at most 49 bytes each
  std::uint32_t flags = 0;
  std::int32_t leftOffset = 0;
  std::int32_t code = 0;
  std::int32_t codeToReport = 0;  // the single-label code of a multi-label paper
  std::int32_t labelsPerPage = 1;
};

// Position record flags.
inline constexpr std::uint32_t kPositionSeeRecord = 0x200;  // record flag 8
inline constexpr std::uint32_t kPositionClipped = 0x1000;   // any clip value nonzero
inline constexpr std::uint32_t kPositionClippedSeeRecord = 0x400;

struct PositionRecord {
  std::uint32_t flags = 0;
  std::array<std::int32_t, 4> clip{};  // left, top, right, bottom
};

struct PaperGroup {
  std::vector<PaperSummary> papers;
  std::vector<PositionRecord> positions;  // one per paper, same order
};

enum class GroupId { A, B, C };

struct PaperGroups {
  TableValues table;
  PaperGroup a;  // media kinds 138 and 139
  PaperGroup b;  // media kinds 8 and 11
  PaperGroup c;  // all others
  std::size_t paperCount() const { return a.papers.size() + b.papers.size() + c.papers.size(); }
};

// The group of a media kind.
GroupId groupOf(std::uint16_t mediaKind);

// One record's summary and position record.
PaperSummary summarise(std::span<const std::uint8_t, kCapabilityRecordSize> record, const TableValues& table,
                       unsigned codePage);
PositionRecord positionOf(std::span<const std::uint8_t, kCapabilityRecordSize> record);

// All records (count × 252 bytes) into the three groups, keeping table order
// within each. Nothing, with `error`, when the byte count does not match the
// record count or memory runs out (every array is then freed).
std::optional<PaperGroups> buildPaperGroups(const TableValues& table, std::span<const std::uint8_t> records,
                                            std::uint32_t count, unsigned codePage, std::string* error = nullptr);

// A UTF-16 paper name in the ANSI code page, cut at a character boundary to
// fit `maxBytes`; characters the code page cannot hold become '?'.
std::string ansiName(std::u16string_view name, unsigned codePage, std::size_t maxBytes);

}  // namespace tessel::devcaps

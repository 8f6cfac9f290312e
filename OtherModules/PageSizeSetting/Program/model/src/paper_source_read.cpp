/*
 * Reads paper table source text into a PaperList. readText, readWide and readInt wrap IniDocument
 * lookups with the 259-byte cut and the missing mark. readPaperRecord fills a local record from
 * one PaperNN section and copies it out only on full success. readPaper stores that record at a
 * list position, or flags the list full and reports message 1109. loadPaperList runs the preset
 * file, then the user file, each from Paper00 until the first paper that fails, and counts only
 * papers whose name converts back to ANSI.
 */
#include <cstdio>
#include <iostream>
#include <optional>

#include "paper_fields.h"
#include "platform/code_page.h"
#include "sizetool/paper_source.h"

namespace tessel::sizetool {
namespace {

using platform::IniDocument;

class StandardErrorSink final : public MessageSink {
 public:
  // Output is one line of the form "message 1109: text".
  void showError(int messageId, std::string_view text) override {
    std::cerr << "message " << messageId << ": " << text << '\n';
  }
};

// A text value: nothing when absent or when it begins with the missing mark.
std::optional<std::string> readText(const IniDocument& doc, const std::string& section, std::string_view key) {
  auto value = doc.get(section, key);
  // A key that is not in the document at all counts as missing.
  if (!value) return std::nullopt;
  // The cut comes before the mark test, the same order as a 260-byte buffer that is filled first
  // and inspected afterwards.
  if (value->size() > detail::kValueLimit) value->resize(detail::kValueLimit);
  // Only a leading mark byte means missing; an empty value is present and is returned as an empty
  // string.
  if (!value->empty() && value->front() == detail::kMissingMark) return std::nullopt;
  return value;
}

// An ANSI text converted to UTF-16 that must fit `units` with its terminator.
std::optional<std::u16string> readWide(const IniDocument& doc, const std::string& section, std::string_view key,
                                       std::size_t units, const SourceEncoding& encoding) {
  auto text = readText(doc, section, key);
  if (!text) return std::nullopt;
  auto wide = platform::fromAnsi(*text, encoding.codePage);
  // One unit is kept for the terminator, so the largest accepted length is units - 1. With the
  // names' limit, the tests accept 31 units and refuse 32. A failed conversion also counts as
  // missing.
  if (!wide || wide->size() > units - 1) return std::nullopt;
  return wide;
}

// A missing key reads as the default 0, so integer keys never make a paper fail.
std::int64_t readInt(const IniDocument& doc, const std::string& section, std::string_view key) {
  return doc.getInt(section, key, 0);
}

// The first items of reserved_12_: each item's leading digits as a decimal
// number, an empty item 0.
std::array<int, 7> reserved12Items(std::string_view text) {
  // Zero-initialized, so items past the last comma stay 0.
  std::array<int, 7> items{};
  // Only the first 100 bytes are scanned; any later items are never seen.
  text = text.substr(0, detail::kReserved12ScanLimit);
  std::size_t item = 0;
  std::size_t pos = 0;
  // The `<=` lets a trailing comma yield one more, empty item, which is 0.
  while (item < items.size() && pos <= text.size()) {
    int value = 0;
    std::size_t i = pos;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      // Digits stop adding once the value reaches 100000, so the int cannot overflow; the largest
      // result is 999999.
      if (value < 100000) value = value * 10 + (text[i] - '0');
      ++i;
    }
    items[item++] = value;
    // The search starts at the item's start, not after its digits, so "12x,3" gives items 12 and
    // 3. Non-digit text inside an item is ignored.
    const std::size_t comma = text.find(',', pos);
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return items;
}

}  // namespace

MessageSink& standardErrorSink() {
  // Function-local static: it is made on first use and is shared by every default-argument caller.
  static StandardErrorSink sink;
  return sink;
}

std::string paperSectionName(int j) {
  char name[24];
  // Two digits at least: 0 gives "Paper00", and 100 gives "Paper100".
  std::snprintf(name, sizeof name, "Paper%02d", j);
  return name;
}

bool readHeader(const IniDocument& doc, ModelHeader& header) {
  for (std::size_t i = 0; i < kHeaderFieldCount; ++i) {
    auto value = readText(doc, std::string(kHeaderKeys[i].section), kHeaderKeys[i].key);
    if (!value) return false;
    // Each value is stored as soon as it is read. On a missing key, the earlier fields are already
    // replaced and the later ones keep their old values.
    header.values[i] = std::move(*value);
  }
  return true;
}

bool readPaperRecord(const IniDocument& file, int j, PaperRecord& out, const SourceEncoding& encoding) {
  const std::string section = paperSectionName(j);
  // Every lookup below runs on this one-section copy. An empty copy means the section is absent.
  const IniDocument doc = file.sectionDocument(section);  // many look-ups, one section
  if (doc.text().empty()) return false;
  // Filled locally; `out` is left untouched on every early false return.
  PaperRecord r;

  auto nameMm = readWide(doc, section, "szPaperName_mm", kNameUnits, encoding);
  auto nameInch = readWide(doc, section, "szPaperName_inch", kNameUnits, encoding);
  // Both names must read before anything is assigned.
  if (!nameMm || !nameInch) return false;
  auto width = readWide(doc, section, "szPaperWidthString_inch", kSizeTextUnits, encoding);
  auto length = readWide(doc, section, "szPaperLengthString_inch", kSizeTextUnits, encoding);
  if (!width || !length) return false;
  r.szPaperName_mm = std::move(*nameMm);
  r.szPaperName_inch = std::move(*nameInch);
  r.szPaperWidthString_inch = std::move(*width);
  r.szPaperLengthString_inch = std::move(*length);

  // Each value keeps its low 16 bits and is then reinterpreted as the field's type. For example,
  // 70000 gives 4464, and -12 becomes 65524 and reads back as int16 -12.
  for (const auto& k : detail::kIntegerKeys) {
    const std::int64_t v = readInt(doc, section, k.key);
    std::visit([&](auto member) { r.*member = static_cast<std::remove_reference_t<decltype(r.*member)>>(
                                      static_cast<std::uint16_t>(v)); },
               k.field);
  }

  auto reserved = readText(doc, section, "byReserved001");
  // Unlike the integers, these two text keys are required.
  if (!reserved) return false;
  r.byReserved001 = std::move(*reserved);
  auto compatible = readText(doc, section, "nCompatiblePaperSizes");
  if (!compatible) return false;
  // The field holds 254 bytes and its terminator: a longer value is cut, as
  // its reading always did; refusing it would end the file here and drop
  // every later paper at the next rebuild.
  if (compatible->size() > kCompatibleBytes - 1) compatible->resize(kCompatibleBytes - 1);
  r.nCompatiblePaperSizes = std::move(*compatible);

  r.dwPaperAbility01 = static_cast<std::uint32_t>(readInt(doc, section, "dwPaperAbility01"));
  // The locked flag is taken from the stored ability bit. The writer sets or clears that bit again
  // from `locked`.
  r.locked = (r.dwPaperAbility01 & kAbilityLocked) != 0;
  r.dwPaperAbility02 = static_cast<std::uint32_t>(readInt(doc, section, "dwPaperAbility02"));
  // Only the low byte is kept.
  r.byEnergyRank = static_cast<std::uint8_t>(readInt(doc, section, "byEnergyRank"));
  r.lblPitchDot = static_cast<std::uint16_t>(readInt(doc, section, "lblPitchDot"));
  r.markNoChkValu = static_cast<std::uint16_t>(readInt(doc, section, "markNoChkValu"));

  for (std::size_t i = 0; i < kPaperTextCount; ++i) {
    auto value = readText(doc, section, kPaperTextKeys[i]);
    // szSizeIN is the one optional text. Every other text key ends the paper when it is missing.
    if (static_cast<PaperText>(i) == PaperText::SizeIN) {
      // A blank szSizeIN reads back empty (values are trimmed); both mean " ".
      r.texts[i] = (value && !value->empty()) ? std::move(*value) : std::string(" ");
      continue;
    }
    if (!value) return false;
    r.texts[i] = std::move(*value);
  }

  const auto items = reserved12Items(r.text(PaperText::Reserved12));
  // Item 6 equal to 2 overrides the nType read from the file. Any other value keeps it.
  if (items[6] == 2) r.nType = kTypeMarks;
  // Two bytes, low first. Items 30 and 1 give 30 + 256*1 = 286.
  r.markDistance = static_cast<std::int16_t>(static_cast<std::uint16_t>(items[2] + 256 * items[3]));
  r.markWidth = static_cast<std::int16_t>(static_cast<std::uint16_t>(items[4] + 256 * items[5]));

  out = std::move(r);
  return true;
}

ReadResult readPaper(const IniDocument& doc, int j, int position, bool preset, PaperList& list,
                     const SourceEncoding& encoding, MessageSink& sink) {
  PaperRecord record;
  // The section is read before the position check, so a malformed section returns Failed even when
  // the list is already full.
  if (!readPaperRecord(doc, j, record, encoding)) return ReadResult::Failed;
  record.preset = preset;
  // The record is not stored, and the message is shown by every TooMany return.
  if (position < 0 || position >= kMaxPapers) {
    list.listFull = true;
    sink.showError(kMessageTooManyPapers, kTextTooManyPapers);
    return ReadResult::TooMany;
  }
  list.slots[static_cast<std::size_t>(position)] = std::move(record);
  // Set when the last slot (kMaxPapers - 1) was just filled; otherwise cleared.
  list.listFull = position >= kMaxPapers - 1;
  return ReadResult::Read;
}

int loadPaperList(const std::filesystem::path& presetFile, const std::filesystem::path& userFile, PaperList& list,
                  const LoadOptions& options, MessageSink& sink) {
  // Only the count is reset; the slots keep their old records until they are overwritten.
  list.count = 0;
  const std::filesystem::path* files[] = {&presetFile, &userFile};
  for (int f = 0; f < 2; ++f) {
    const bool preset = f == 0;
    // A file that does not exist gives no papers; the tests read "none.txt" that way.
    const IniDocument doc = platform::IniFile(*files[f]).load();
    // j walks the section numbers, while list.count is the next free slot. The two drift apart
    // whenever a paper is dropped.
    for (int j = 0;; ++j) {
      const ReadResult result = readPaper(doc, j, list.count, preset, list, options.encoding, sink);
      // Returning at once skips the rest of this file and the whole user file, so message 1109
      // appears once.
      if (result == ReadResult::TooMany) return list.count;  // shown once; nothing more is read
      if (result == ReadResult::Failed) break;
      const PaperRecord& paper = list.slots[static_cast<std::size_t>(list.count)];
      auto name = platform::toAnsi(options.unitInches ? paper.szPaperName_inch : paper.szPaperName_mm,
                                   options.encoding.codePage);
      // The next paper overwrites this slot. The accept callback is not called for the dropped
      // paper.
      if (!name) continue;  // dropped: the count does not advance
      if (options.accept) options.accept(*name);
      ++list.count;
    }
  }
  return list.count;
}

}  // namespace tessel::sizetool

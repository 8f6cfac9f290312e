// qldump FILE: prints a compiled paper table (".qld") or a printer paper
// data file in readable form.
#include <cstdio>
#include <iostream>
#include <span>
#include <string>
#include <string_view>

#include "common/byte_writer.h"
#include "papertable/paper_data_file.h"
#include "papertable/qld_file.h"
#include "platform/code_page.h"
#include "platform/files.h"

namespace {

using namespace tessel;
using namespace tessel::papertable;

// Reinterprets the 16-bit field as signed, so a stored 0xFFFF prints as -1 where u16 would print
// 65535.
int i16(std::span<const std::uint8_t> b, std::size_t at) { return static_cast<std::int16_t>(loadU16(b, at)); }
unsigned u16(std::span<const std::uint8_t> b, std::size_t at) { return loadU16(b, at); }

// Reads at most `units` UTF-16 code units, two bytes each, starting at `at`, and stops at the
// first zero unit; a 32-unit name therefore spans 64 bytes of the record. The text is converted to
// UTF-8 so printf can show it.
std::string wide(std::span<const std::uint8_t> b, std::size_t at, std::size_t units) {
  std::u16string s;
  for (std::size_t i = 0; i < units; ++i) {
    const auto c = static_cast<char16_t>(loadU16(b, at + 2 * i));
    if (c == 0) break;
    s.push_back(c);
  }
  return platform::utf16ToUtf8(s);
}

// Copies exactly `width` bytes, so `at + width` must lie within `b`. Trailing spaces are trimmed
// first. Then every byte below 0x20 or from 0x7F up becomes '?', which keeps the printed size text
// plain ASCII.
std::string padded(std::span<const std::uint8_t> b, std::size_t at, std::size_t width) {
  std::string s(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + width));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  return s;
}

// The mask 0xFF3F clears bits 0x40 and 0x80 of the low byte, so 0x4A and 0x8A both read as
// continuous. The default case prints the value without the mask.
std::string typeName(int nType) {
  switch (nType & 0xFF3F) {
    case 0x0A: return "continuous";
    case 0x0B: return "die-cut";
    case 0x0C: return "marks";
    default: return "type " + std::to_string(nType);
  }
}

// The blob's first byte is printed as the lead. The rest, `r`, is indexed by the media offsets, so
// the blob must hold one byte more than the highest offset read. Type, length, energy and labels
// per page are single bytes; the others are 16-bit fields.
void printMedia(std::span<const std::uint8_t> blob) {
  const auto r = blob.subspan(1);
  std::printf(
      "    media: lead %u, type 0x%02X, width %u mm, length %u mm, band %u dots, printable %u dots, left offset %u, "
      "label %u dots, pitch %u dots, feed margin %u, energy %u, id %u, size \"%s\"\n",
      blob[0], r[media::kMediaType], u16(r, media::kWidthMm), r[media::kLengthMm], u16(r, media::kPrintableBand),
      u16(r, media::kPrintableWidth), u16(r, media::kLeftOffset), u16(r, media::kLengthDots),
      u16(r, media::kPitchDots), u16(r, media::kFeedMargin), r[media::kEnergyRank], u16(r, media::kPaperId),
      padded(r, media::kSizeMm, media::kTextWidth).c_str());
  // The mark distance is read as signed; the mark width and the label count are read as unsigned.
  std::printf("           marks: distance %d, width %u; labels per page %u; reserved_12_", i16(r, media::kMarkDistance),
              u16(r, media::kMarkWidth), r[media::kLabelsPerPage]);
  // Prints the twelve reserved bytes separated by commas, with a space before the first, e.g. "
  // 0,0,…,0".
  for (std::size_t i = 0; i < 12; ++i) std::printf("%c%u", i ? ',' : ' ', r[media::kReserved12 + i]);
  std::printf("\n");
}

// Prints the header and then each adjusted paper record, together with the media blob of the same
// index. `t.media` must therefore have at least as many entries as `t.adjusted`.
void printTable(const QldTableImage& t) {
  const auto& h = t.header;
  std::printf("paper table: kind '%c' '%c', device \"%s\", model code 0x%02X, series code 0x%02X\n", h[header::kKind],
              h[header::kKind2], wide(h, header::kDeviceName, 32).c_str(), h[header::kModelCode],
              h[header::kSeriesCode]);
  std::printf("  default paper %u, length %u (0.1 mm) = %u dots, resolution %ux%u dpi, head %u dots, copies %u-%u\n",
              u16(h, header::kDefaultPaper), u16(h, header::kDefaultLength), u16(h, header::kDefaultLengthDots),
              u16(h, header::kXResolution), u16(h, header::kYResolution), u16(h, header::kHeadPins),
              u16(h, header::kMinCopies), u16(h, header::kMaxCopies));
  // The paper count is the number of decoded records, while the preset count is a header field;
  // the two are shown side by side and need not agree.
  std::printf("  %zu papers, %u of them presets\n", t.adjusted.size(), u16(h, header::kPresetCount));
  for (std::size_t i = 0; i < t.adjusted.size(); ++i) {
    const auto& p = t.adjusted[i];
    // "rotated" comes from a bit of the 32-bit flags word, and "preset" from the origin byte
    // matching kOriginPreset.
    std::printf("[%zu] %d \"%s\" / \"%s\" %s%s%s\n", i, i16(p, paper::kCode), wide(p, paper::kNameMm, 32).c_str(),
                wide(p, paper::kNameInch, 32).c_str(), typeName(i16(p, paper::kMediaKind)).c_str(),
                (loadU32(p, adjusted::kFlags) & kFlagRotated) ? ", rotated" : "",
                p[adjusted::kOrigin] == adjusted::kOriginPreset ? ", preset" : "");
    std::printf("    width %d/%d (0.1 mm) %d/%d dots; length %d/%d (0.1 mm) %d/%d dots; margins %d,%d dots\n",
                i16(p, paper::kWidth), i16(p, paper::kPrintableWidth), i16(p, paper::kWidthDots),
                i16(p, paper::kPrintableWidthDots), i16(p, paper::kLength), i16(p, paper::kPrintableLength),
                i16(p, paper::kLengthDots), i16(p, paper::kPrintableLengthDots), i16(p, paper::kMarginX),
                i16(p, paper::kMarginY));
    // The split field counts labels from zero, so a stored 0 is printed as 1 label.
    std::printf("    pins %u+%u, labels %u, single %d, adjust %d,%d, flags 0x%08X, ability 0x%08X\n",
                u16(p, paper::kPinOffsetLeft), u16(p, paper::kPinOffsetRight), u16(p, paper::kSplit) + 1,
                i16(p, adjusted::kSingleLabelCode), i16(p, adjusted::kVirtualOffsetX),
                i16(p, adjusted::kVirtualOffsetY), loadU32(p, adjusted::kFlags), loadU32(p, adjusted::kAbility01));
    printMedia(t.media[i]);
  }
}

}  // namespace

// Exit codes: 0 for help or a successful dump, 2 for a wrong argument count (usage goes to
// stderr), 1 when the file cannot be read or decoded.
int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: qldump FILE\n  Shows the header and records of a compiled paper table.\n";
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (argc != 2) {
    std::cerr << kUsage;
    return 2;
  }
  std::string error;
  auto bytes = platform::readFile(argv[1], &error);
  if (!bytes) {
    std::cerr << "qldump: " << error << '\n';
    return 1;
  }
  // Only a file that starts with kQldMagic is decoded as a paper table. Anything else, including a
  // file shorter than four bytes, is tried as a paper data file.
  if (bytes->size() >= 4 && std::equal(kQldMagic.begin(), kQldMagic.end(), bytes->begin())) {
    auto table = decodeQld(*bytes, &error);
    if (!table) {
      std::cerr << "qldump: " << argv[1] << ": " << error << '\n';
      return 1;
    }
    printTable(*table);
    return 0;
  }
  auto data = decodePaperData(*bytes, &error);
  if (!data) {
    std::cerr << "qldump: " << argv[1] << ": " << error << '\n';
    return 1;
  }
  // ", region " and the tag are printed only when the decoded region tag is not empty.
  std::printf("paper data file: %zu records%s%s\n", data->records.size(), data->regionTag.empty() ? "" : ", region ",
              data->regionTag.c_str());
  for (std::size_t i = 0; i < data->records.size(); ++i) {
    std::printf("[%zu]\n", i);
    printMedia(data->records[i]);
  }
  return 0;
}

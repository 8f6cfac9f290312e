// lx3dump FILE: shows an LX3 file in readable form: the file header (checked
// against the content), and for templates the section directory, the object
// stream unit by unit, the object table, the title, the image store and the
// paper record; for bitmaps the raster size.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "lx3_file.h"
#include "object_stream.h"
#include "platform/file_time.h"
#include "platform/files.h"
#include "template_lx3.h"
#include "tmplconv/qmcn9265.h"

namespace {

using namespace tessel;
using namespace tessel::tmplconv;

// Returns nullptr for any unit that is not a known marker, so the caller falls back to unitText.
const char* markerName(std::uint16_t u) {
  switch (u) {
    case 0xF021: return "object{";
    case 0xF022: return "}object";
    case 0xF010: return "font{";
    case 0xF011: return "}font";
    case 0xF00E: return "line-break";
    case 0xF00F: return "separator";
    case 0xF009: return "barcode{";
    case 0xF00B: return "data:";
    case 0xF00A: return "}barcode";
    case 0xF025: return "image";
    case 0xF11C: return "2d-type10{";
    case 0xF11D: return "}2d-type10";
    case 0xF11A: return "2d-type11{";
    case 0xF11B: return "}2d-type11";
    case 0xF11E: return "2d-type12{";
    case 0xF11F: return "}2d-type12";
    case 0xF122: return "2d-type15{";
    case 0xF123: return "}2d-type15";
    case 0xFF11: return "numbering{";
    case 0xFF15: return "char:";
    case 0xFF16: return "}numbering-value:";
    case 0xFF12: return "end-numbering";
    default: return nullptr;
  }
}

// A text code as a readable character when it is a plain ASCII one.
std::string unitText(std::uint16_t u) {
  char buf[16];
  const unsigned low = u & 0xFF;
  // Only the 0x10 and 0x14 high bytes carry plain single-byte characters. In the tests, 'A' is
  // 0x1041 in Japanese mode and 0x1441 in a single-byte mode.
  if ((u & 0xFF00) == 0x1400 || (u & 0xFF00) == 0x1000) {
    if (low >= 0x20 && low < 0x7F) {
      std::snprintf(buf, sizeof buf, "'%c'", static_cast<char>(low));
      return buf;
    }
  }
  std::snprintf(buf, sizeof buf, "%04X", u);
  return buf;
}

std::string timeText(std::uint64_t fileTime) {
  // A zero time field means no time was recorded, so it is not converted.
  if (fileTime == 0) return "none";
  const auto t = platform::localTimeFromUnix(platform::unixFromFileTime(fileTime));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d (file time %llu)", t.year, t.month, t.day, t.hour,
                t.minute, t.second, static_cast<unsigned long long>(fileTime));
  return buf;
}

// Units are read as 16-bit values, and any odd last byte is ignored. Separators divide objects, so
// numbering starts at object 0 before the first unit.
void dumpStream(std::span<const std::uint8_t> s) {
  ByteReader r(s);
  std::string line;
  int object = 0;
  auto flush = [&] {
    if (!line.empty()) std::printf("    %s\n", line.c_str());
    line.clear();
  };
  std::printf("  object %d:\n", object);
  while (r.remaining() >= 2) {
    const std::uint16_t u = r.u16();
    if (u == marker::kSeparator) {
      flush();
      std::printf("  object %d:\n", ++object);
      continue;
    }
    // Opening markers and line breaks start a new printed line, and closing object or font markers
    // end one. This way each nested part reads on its own line.
    if (u == marker::kObjectBegin || u == marker::kFontBegin || u == marker::kBarcodeBegin || u == marker::kLineBreak)
      flush();
    const char* name = markerName(u);
    line += (line.empty() ? "" : " ") + (name ? std::string(name) : unitText(u));
    if (u == marker::kObjectEnd || u == marker::kFontEnd) flush();
  }
  flush();
}

// False when the sections do not fit in the file.
bool dumpTemplate(const std::vector<std::uint8_t>& f) {
  ByteReader r(f);
  r.seek(kLx3HeaderSize);
  // The directory stores the image store size before the title size, although the sections lie in
  // the order stream, table, title, images.
  const std::uint32_t s1 = r.u32(), s2 = r.u32(), s4 = r.u32(), s3 = r.u32();
  std::printf("sections: object stream %u, object table %u, title %u, image store %u bytes\n", s1, s2, s3, s4);
  // The stream starts 20 bytes after the header, but only the first 16 of those bytes are read
  // above.
  const std::size_t streamAt = kLx3HeaderSize + 20;
  const std::size_t tableAt = streamAt + s1, titleAt = tableAt + s2, imagesAt = titleAt + s3, paperAt = imagesAt + s4;
  // For example, with s1=10, s2=20, s3=4 and s4=0, the paper record starts 54 bytes past the
  // stream start and needs 134 more bytes within the file.
  if (paperAt + 134 > f.size()) {
    std::printf("error: sections run past the end of the file\n");
    return false;
  }
  std::printf("object stream:\n");
  dumpStream(std::span(f).subspan(streamAt, s1));

  const std::span<const std::uint8_t> table = std::span(f).subspan(tableAt, s2);
  // A table too short for its own header ends the dump but is not counted as damage.
  if (table.size() < kObjectTableHeaderSize) return true;
  const std::uint16_t n = loadU16(table, 6);
  std::printf("object table: paper ID %u, label length %u dots, %u records\n", loadU16(table, 0), loadU16(table, 2), n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t at = kObjectTableHeaderSize + k * kObjectRecordSize;
    // Records that would run past the table are dropped silently rather than read out of bounds.
    if (at + kObjectRecordSize > table.size()) break;
    const auto rec = table.subspan(at, kObjectRecordSize);
    std::string name;
    // The name has up to 20 16-bit units from offset 8 and stops at a zero unit. Each unit is
    // narrowed to one char.
    for (std::size_t i = 0; i < 20 && loadU16(rec, 8 + 2 * i) != 0; ++i) name += static_cast<char>(loadU16(rec, 8 + 2 * i));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // 0xFFFF marks a record with no column and prints as "-".
    const std::uint16_t column = loadU16(rec, 48);
    std::printf("  #%zu x %u, height %u, from bottom %u, length %u, name \"%s\", column %s, anchor %u, rank %u%s", k,
                loadU16(rec, 0), loadU16(rec, 2), loadU16(rec, 4), loadU16(rec, 6), name.c_str(),
                column == 0xFFFF ? "-" : std::to_string(column).c_str(), loadU16(rec, 50) >> 8, loadU16(rec, 56),
                loadU16(rec, 58) ? ", numbering" : "");
    // A raster offset is printed only when it is not zero.
    if (loadU32(rec, 52)) std::printf(", raster at %u", loadU32(rec, 52));
    std::printf("\n");
  }
  std::printf("title:");
  ByteReader title{std::span(f).subspan(titleAt, s3)};
  while (title.remaining() >= 2) std::printf(" %04X", title.u16());
  std::printf("\nimage store: %u bytes\n", s4);
  ByteReader paper{std::span(f).subspan(paperAt, 134)};
  paper.skip(2);
  const std::uint16_t width = paper.u16();
  // The width is at offset 2 and the ID at offset 20. The time is the u64 at offset 126, which
  // ends exactly at the record's 134 bytes.
  paper.seek(20);
  const std::uint16_t id = paper.u16();
  paper.seek(126);
  std::printf("paper record: ID %u, media width %u\n", id, width);
  std::printf("template time (local): %s\n", timeText(paper.u64()).c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "usage: lx3dump FILE\n"
      "  Shows the sections and objects of an LX3 file.\n"
      "  Exit status: 0 a sound file, 1 unreadable, not LX3 or damaged, 2 usage.\n";
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h"))
    return std::fputs(kUsage, stdout), 0;
  if (argc != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string error;
  const auto bytes = platform::readFile(argv[1], &error);
  if (!bytes) {
    std::fprintf(stderr, "lx3dump: cannot read %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const auto& f = *bytes;
  // The first five bytes must match the LX3 signature before any header field is read.
  if (f.size() < kLx3HeaderSize || f[0] != 0x90 || f[1] != 0x80 || f[2] != '7' || f[3] != '1' || f[4] != '0') {
    std::fprintf(stderr, "lx3dump: %s is not an LX3 file\n", argv[1]);
    return 1;
  }
  ByteReader h(f);
  h.seek(lx3::kKindOffset);
  const std::uint16_t kind = h.u16();
  // The checksum, data length and source time are read in that order, right after one another.
  h.seek(lx3::kChecksumOffset);
  const std::uint16_t checksum = h.u16();
  const std::uint32_t length = h.u32();
  const std::uint64_t sourceTime = h.u64();
  h.seek(lx3::kSourceNameOffset);
  const std::string source = h.fixedText(lx3::kSourceNameField);
  const std::string database = h.fixedText(lx3::kDatabaseNameField);
  const char* kindName = kind == kKindTemplate ? "template" : kind == kKindDatabase ? "database"
                         : kind == kKindBitmap ? "bitmap" : kind == kKindMessages ? "message set" : "unknown";
  std::printf("LX3 file %s: %zu bytes\n", argv[1], f.size());
  // The stored length counts only the bytes after the header. The checksum is recomputed from the
  // whole file and compared with the stored one.
  const bool lengthOk = length == f.size() - kLx3HeaderSize, checksumOk = checksum == lx3Checksum(f);
  std::printf("data kind 0x%04X (%s), data length %u (%s), checksum 0x%04X (%s)\n", kind, kindName, length,
              lengthOk ? "ok" : "WRONG", checksum, checksumOk ? "ok" : "WRONG");
  bool sound = lengthOk && checksumOk;
  std::printf("source \"%s\", written %s\n", source.c_str(), timeText(sourceTime).c_str());
  if (!database.empty()) std::printf("database \"%s\"\n", database.c_str());
  // dumpTemplate comes first in the && so the sections are still shown when the header already
  // failed.
  if (kind == kKindTemplate) sound = dumpTemplate(f) && sound;
  if (kind == kKindBitmap && f.size() >= kLx3HeaderSize + 8) {
    ByteReader b(f);
    // The width is read at header+2, the u16 after it is skipped, and the line count follows at
    // header+6.
    b.seek(kLx3HeaderSize + 2);
    const std::uint16_t w = b.u16();
    b.u16();
    std::printf("bitmap: %u dots per line, %u lines\n", w, b.u16());
  }
  // A damaged file is shown as far as it goes, and the exit status says so.
  if (!sound) {
    std::fprintf(stderr, "lx3dump: %s is damaged (length, checksum or sections do not match the file)\n", argv[1]);
    return 1;
  }
  return 0;
}

/*
 * Builds and finishes LX3 files. A converter starts from lx3HeaderImage, appends its content, then
 * calls finishLx3, or finishLx3Header when the content lies in parts whose byteSum results are
 * added. That stores the kind, data length and checksum and, from the source file, its last-write
 * time, its name and the database named in its "Template" section. writeLx3 writes the whole file
 * in one atomic step.
 */
#include "lx3_file.h"

#include <algorithm>
#include <cstring>

#include "platform/file_time.h"
#include "platform/files.h"
#include "template_reader.h"

namespace tessel::tmplconv {

std::vector<std::uint8_t> lx3HeaderImage() {
  std::vector<std::uint8_t> h(kLx3HeaderSize, 0);
  h[0] = 0x90;
  h[1] = 0x80;
  h[2] = '7';
  h[3] = '1';
  h[4] = '0';
  return h;
}

std::uint32_t byteSum(std::span<const std::uint8_t> bytes) {
  // The 64-bit total cannot overflow on large files; only its low 32 bits are returned.
  std::uint64_t sum = 0;  // the sum wraps at 32 bits, as the file's field does
  std::size_t i = 0;
#if defined(__SSE2__)
  // Whole files of many megabytes: sixteen bytes added at a time.
  typedef long long Lanes __attribute__((vector_size(16)));
  typedef char Chars __attribute__((vector_size(16)));
  Lanes lanes = {0, 0};
  for (; i + 16 <= bytes.size(); i += 16) {
    Chars v;
    std::memcpy(&v, bytes.data() + i, sizeof v);
    // psadbw against zero adds each group of eight bytes into one 64-bit lane, so each step adds
    // two partial sums. For 35 bytes, two steps cover 32 and the loop below adds the last 3.
    lanes += (Lanes)__builtin_ia32_psadbw128((Chars)v, Chars{});
  }
  sum = static_cast<std::uint64_t>(lanes[0]) + static_cast<std::uint64_t>(lanes[1]);
#endif
  for (; i < bytes.size(); ++i) sum += bytes[i];
  return static_cast<std::uint32_t>(sum);
}

std::uint16_t lx3Checksum(const std::vector<std::uint8_t>& file) {
  // A file that is only a header, or shorter, has checksum 0.
  if (file.size() <= kLx3HeaderSize) return 0;
  // Keeping the low 16 bits of the 32-bit sum gives the sum modulo 65536, because 65536 divides
  // 2^32.
  return static_cast<std::uint16_t>(byteSum(std::span(file).subspan(kLx3HeaderSize)));
}

std::string baseNameBeforeDot(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The first dot cuts, not the last: "a.b.tmf" gives "a".
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

namespace {
void storeText(std::span<std::uint8_t> header, std::size_t at, std::size_t field, std::size_t max, std::string text) {
  // The whole field is zeroed before the text is copied, so no old bytes stay behind. A max below
  // the field size leaves at least one zero: 14 bytes in a 16-byte field.
  if (text.size() > max) text.resize(max);
  std::fill(header.begin() + static_cast<std::ptrdiff_t>(at), header.begin() + static_cast<std::ptrdiff_t>(at + field),
            0);
  std::copy(text.begin(), text.end(), header.begin() + static_cast<std::ptrdiff_t>(at));
}
}  // namespace

void finishLx3Header(std::span<std::uint8_t> header, std::uint32_t dataLength, std::uint32_t sum,
                     std::uint16_t kind, const std::filesystem::path& source, bool sourceMayHoldSections) {
  storeU16(header, lx3::kKindOffset, kind);
  storeU32(header, lx3::kDataLengthOffset, dataLength);
  // Only the low 16 bits are stored, so per-part sums added in 32 bits give the same checksum as
  // one pass over the whole content.
  storeU16(header, lx3::kChecksumOffset, static_cast<std::uint16_t>(sum));
  // With no source, the time and the names are left as they are in the header.
  if (source.empty()) return;
  std::string database;
  // Up to 260 bytes are read from key "DatabaseFile" of section "Template"; the file is not read
  // again when the caller says it holds no "[".
  if (sourceMayHoldSections) database = TemplateReader::open(source).readText("Template", "DatabaseFile", 260);
  if (!database.empty()) {
    const std::size_t dot = database.find('.');
    // The extension is dropped: "stock.csv" is stored as "stock".
    if (dot != std::string::npos) database.resize(dot);
    storeText(header, lx3::kDatabaseNameOffset, lx3::kDatabaseNameField, lx3::kDatabaseNameField - 1, database);
  }
  // A time that cannot be read is stored as 0; the 64-bit value is split into its low word at
  // offset 20 and its high word at offset 24.
  const platform::FileTime written = platform::fileLastWriteTime(source).value_or(0);
  storeU32(header, lx3::kSourceTimeOffset, static_cast<std::uint32_t>(written));
  storeU32(header, lx3::kSourceTimeOffset + 4, static_cast<std::uint32_t>(written >> 32));
  storeText(header, lx3::kSourceNameOffset, lx3::kSourceNameField, lx3::kSourceNameMax,
            baseNameBeforeDot(source.string()));
}

void finishLx3(std::vector<std::uint8_t>& file, std::uint16_t kind, const std::filesystem::path& source,
               bool sourceMayHoldSections) {
  // A short file is padded to a full header so the header span is valid; its data length is then
  // 0.
  if (file.size() < kLx3HeaderSize) file.resize(kLx3HeaderSize, 0);
  // The checksum leaves out the header, so filling the header afterwards does not change it.
  finishLx3Header(std::span(file).first(kLx3HeaderSize), static_cast<std::uint32_t>(file.size() - kLx3HeaderSize),
                  lx3Checksum(file), kind, source, sourceMayHoldSections);
}

bool writeLx3(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
  return platform::writeFileAtomic(path, bytes, error);
}

}  // namespace tessel::tmplconv

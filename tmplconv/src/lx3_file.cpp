#include "lx3_file.h"

#include <algorithm>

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

std::uint16_t lx3Checksum(const std::vector<std::uint8_t>& file) {
  std::uint32_t sum = 0;
  for (std::size_t i = kLx3HeaderSize; i < file.size(); ++i) sum += file[i];
  return static_cast<std::uint16_t>(sum);
}

std::string baseNameBeforeDot(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

namespace {
void storeText(std::vector<std::uint8_t>& file, std::size_t at, std::size_t field, std::size_t max,
               std::string text) {
  if (text.size() > max) text.resize(max);
  std::fill(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + field), 0);
  std::copy(text.begin(), text.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
}
}  // namespace

void finishLx3(std::vector<std::uint8_t>& file, std::uint16_t kind, const std::filesystem::path& source,
               bool sourceMayHoldSections) {
  if (file.size() < kLx3HeaderSize) file.resize(kLx3HeaderSize, 0);
  storeU16(file, lx3::kKindOffset, kind);
  storeU32(file, lx3::kDataLengthOffset, static_cast<std::uint32_t>(file.size() - kLx3HeaderSize));
  storeU16(file, lx3::kChecksumOffset, lx3Checksum(file));
  if (source.empty()) return;
  std::string database;
  if (sourceMayHoldSections) database = TemplateReader::open(source).readText("Template", "DatabaseFile", 260);
  if (!database.empty()) {
    const std::size_t dot = database.find('.');
    if (dot != std::string::npos) database.resize(dot);
    storeText(file, lx3::kDatabaseNameOffset, lx3::kDatabaseNameField, lx3::kDatabaseNameField - 1, database);
  }
  const platform::FileTime written = platform::fileLastWriteTime(source).value_or(0);
  storeU32(file, lx3::kSourceTimeOffset, static_cast<std::uint32_t>(written));
  storeU32(file, lx3::kSourceTimeOffset + 4, static_cast<std::uint32_t>(written >> 32));
  storeText(file, lx3::kSourceNameOffset, lx3::kSourceNameField, lx3::kSourceNameMax,
            baseNameBeforeDot(source.string()));
}

bool writeLx3(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
  return platform::writeFileAtomic(path, bytes, error);
}

}  // namespace tessel::tmplconv

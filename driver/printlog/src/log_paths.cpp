/*
 * Derives the names under the log root: root / printer folder / day folder YYYYMMDD, which holds
 * the day's CSV and the label images. Printer and document names are made into plain name parts by
 * replacing control characters and characters reserved in file names with '_', so they cannot add
 * folders or leave the tree. Image names start with the submission time and job id, then up to
 * five characters of the document name, then the page and, on pages of several labels, the label
 * number. mayCreateFolders tells callers whether folders may be created under a root.
 */
#include "driver/printlog/log_paths.h"

#include <algorithm>
#include <cstdio>

#include "platform/code_page.h"

namespace fs = std::filesystem;

namespace tessel::driver::printlog {
namespace {

// Control characters, DEL and the characters reserved in file names count as unsafe. All others
// are kept, dots included.
bool unsafe(char16_t c) {
  if (c < 0x20 || c == 0x7F) return true;
  switch (c) {
    case u'"': case u'*': case u'/': case u':': case u'<': case u'>': case u'?': case u'\\': case u'|':
      return true;
    default:
      return false;
  }
}

std::u16string replaceUnsafe(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out)
    if (unsafe(c)) c = u'_';
  return out;
}

fs::path utf8Path(std::u16string_view name) { return fs::path(platform::utf16ToUtf8(name)); }

}  // namespace

// Empty or dots-only names become as many underscores, at least one: "" gives "_" and ".." gives
// "__". Dots inside other names stay, as in v1.2.
std::u16string printerFolderName(std::u16string_view printerName) {
  // A name of dots only would name this folder or its parent.
  if (printerName.find_first_not_of(u'.') == std::u16string_view::npos)
    return std::u16string(std::max<std::size_t>(printerName.size(), 1), u'_');
  return replaceUnsafe(printerName);
}

// Takes up to five characters, with a high surrogate and its next unit counting as one, so an
// emoji followed by abcdef gives the emoji and abcd. Dots stay, but the prefix only ever sits
// inside a longer file name.
std::u16string documentPrefix(std::u16string_view documentName) {
  std::size_t end = 0;
  for (int chars = 0; chars < 5 && end < documentName.size(); ++chars) {
    const bool pair = documentName[end] >= 0xD800 && documentName[end] < 0xDC00 && end + 1 < documentName.size();
    end += pair ? 2 : 1;
  }
  return replaceUnsafe(documentName.substr(0, end));
}

std::string dayName(const platform::LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year, t.month, t.day);
  return buf;
}

std::string imageNameStart(const platform::LocalTime& t, std::uint32_t jobId) {
  char buf[64];
  // For 2026-03-07 06:09:05 and job 42 this gives 20260307_060905_ID0042_. Ids of more than four
  // digits are kept whole.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d_%02d%02d%02d_ID%04d_", t.year, t.month, t.day, t.hour, t.minute,
                t.second, static_cast<int>(jobId));
  return buf;
}

fs::path dayFolder(const fs::path& root, std::u16string_view printerName, const platform::LocalTime& submitted) {
  return root / utf8Path(printerFolderName(printerName)) / dayName(submitted);
}

fs::path csvPath(const fs::path& root, std::u16string_view printerName, const platform::LocalTime& submitted) {
  return dayFolder(root, printerName, submitted) / (dayName(submitted) + ".csv");
}

fs::path imagePath(const fs::path& root, std::u16string_view printerName, const platform::LocalTime& submitted,
                   std::uint32_t jobId, std::u16string_view documentName, std::uint32_t page, std::uint32_t label,
                   std::uint32_t labelsPerPage) {
  char tail[48];
  // Page 12 alone gives _0012.bmp; label 3 of a three-label page 1 gives _0001_S3.bmp.
  if (labelsPerPage > 1)
    std::snprintf(tail, sizeof tail, "_%04u_S%u.bmp", page, label);
  else
    std::snprintf(tail, sizeof tail, "_%04u.bmp", page);
  const std::string name =
      imageNameStart(submitted, jobId) + platform::utf16ToUtf8(documentPrefix(documentName)) + tail;
  return dayFolder(root, printerName, submitted) / name;
}

bool mayCreateFolders(const fs::path& root) {
  const std::string s = root.string();
  // Roots that start with two slashes or backslashes, as network shares do, get no folders
  // created, and neither do relative roots.
  if (s.size() >= 2 && (s[0] == '/' || s[0] == '\\') && (s[1] == '/' || s[1] == '\\')) return false;
  return root.is_absolute();
}

}  // namespace tessel::driver::printlog

// devcaps --root DIR CAPABILITY [--dpi N]: loads QMV74F from the driver
// subfolder of a system root, asks it one capability with a device mode of N
// dots per inch in both directions (default 203) and prints the result and
// the output records.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_writer.h"
#include "devcaps/capabilities.h"
#include "devcaps/qmv74f.h"
#include "devcaps/table_loader.h"
#include "platform/code_page.h"
#include "platform/environment.h"
#include "platform/shared_library.h"
#include "platform/system_root.h"

namespace {

using namespace tessel;
using namespace tessel::devcaps;

// Device mode size used for each query. Only its size, print quality and y resolution fields are
// set; the rest stays zero.
constexpr std::size_t kNarrowDevModeSize = 156;

constexpr const char* kUsage = "usage: devcaps --root DIR CAPABILITY [--dpi N]\n";

// A refused command line: the reason, then the usage.
int usage(const char* why) {
  std::fprintf(stderr, "devcaps: %s\n", why);
  std::fputs(kUsage, stderr);
  return 2;
}

// strtol with base 0 takes decimal, 0x-prefixed hex and 0-prefixed octal, and any trailing
// character refuses the text. Overflowing text saturates to LONG_MIN or LONG_MAX, which the
// callers' range checks then refuse.
std::optional<long> number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const std::string s(text);
  const long v = std::strtol(s.c_str(), &end, 0);
  if (*end != '\0') return std::nullopt;
  return v;
}

// Takes the bytes up to the first zero or the field's end and converts them from the code page to
// UTF-8. If the conversion fails, the raw bytes are returned instead.
std::string text(std::span<const std::uint8_t> field, unsigned codePage) {
  std::string narrow;
  for (auto c : field) {
    if (c == 0) break;
    narrow.push_back(static_cast<char>(c));
  }
  if (auto wide = platform::fromAnsi(narrow, codePage)) return platform::utf16ToUtf8(*wide);
  return narrow;
}

// Reads 16-bit and 32-bit fields as signed, so 0xFFFD prints as -3.
int s16(std::span<const std::uint8_t> b, std::size_t at) { return static_cast<std::int16_t>(loadU16(b, at)); }
int s32(std::span<const std::uint8_t> b, std::size_t at) { return static_cast<std::int32_t>(loadU32(b, at)); }

// Paper record offsets: code at 0 and names at 12 and 62, 50 bytes each. Along size, tenths,
// margin and printable dots sit at 2 to 8, with along printable tenths at 122. Across values sit
// at 112 to 120, flags at 124, code to report at 128 and labels per page at 130.
void printPapers(std::span<const std::uint8_t> out, std::uint32_t count, unsigned codePage) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto r = out.subspan(i * kPaperRecordBytes, kPaperRecordBytes);
    std::printf("paper %u: code %d \"%s\" / \"%s\"\n", i + 1, s16(r, 0), text(r.subspan(12, 50), codePage).c_str(),
                text(r.subspan(62, 50), codePage).c_str());
    std::printf("  along:  size %d dots, %d tenths mm; margin %d dots; printable %d dots, %d tenths mm\n", s16(r, 2),
                s16(r, 4), s16(r, 6), s16(r, 8), s16(r, 122));
    std::printf("  across: size %d dots, %d tenths mm; margin %d dots; printable %d dots, %d tenths mm\n",
                s16(r, 112), s16(r, 114), s16(r, 116), s16(r, 118), s16(r, 120));
    std::printf("  flags 0x%08X, code to report %d, labels per page %u\n", loadU32(r, 124), s16(r, 128), r[130]);
  }
}

// Prints the first two feed length records, reading their names at code page 1252.
void printFeedLengths(std::span<const std::uint8_t> out) {
  for (std::size_t i = 0; i < 2; ++i) {
    const auto r = out.subspan(i * kFeedLengthRecordBytes, kFeedLengthRecordBytes);
    std::printf("feed length %zu: id %u, %d dots, \"%s\", \"%s\"\n", i + 1, r[0], s16(r, 1),
                text(r.subspan(3, 50), 1252).c_str(), text(r.subspan(53, 50), 1252).c_str());
  }
}

void printPositions(std::span<const std::uint8_t> out, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto r = out.subspan(i * kPositionRecordBytes, kPositionRecordBytes);
    std::printf("position %u: flags 0x%08X, clip left %d, top %d, right %d, bottom %d\n", i + 1, loadU32(r, 0),
                s32(r, 4), s32(r, 8), s32(r, 12), s32(r, 16));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string rootDir;
  std::optional<long> capability;
  long dpi = 203;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // The comma expression prints the usage to standard output and returns 0.
    if (a == "--help" || a == "-h") return std::fputs(kUsage, stdout), 0;
    if (a == "--root" && i + 1 < argc) {
      rootDir = argv[++i];
    } else if (a == "--dpi" && i + 1 < argc) {
      const auto v = number(argv[++i]);
      if (!v || *v <= 0 || *v > 32767) return usage("--dpi is a number from 1 to 32767");
      dpi = *v;
    } else if (!capability) {
      capability = number(a);
      if (!capability || *capability < 0 || *capability > 0xFFFF) return usage("CAPABILITY is a number from 0 to 65535");
    } else {
      return usage("one capability at a time, and --root and --dpi each need a value");
    }
  }
  if (rootDir.empty() || !capability) return usage("--root DIR and a capability are needed");

  // The library finds the system root through the environment while it loads.
  platform::setEnvironmentVariable("TESSEL_ROOT", rootDir);
  const platform::SystemRoot root(rootDir);
  std::string error;
  const auto library = platform::SharedLibrary::load(root.driverSubdirectory() / kLibraryName, &error);
  if (!library) {
    std::fprintf(stderr, "devcaps: %s\n", error.c_str());
    return 1;
  }
  const auto query = library->function<MyDeviceCapabilitiesFn>(kExportName);
  if (!query) {
    std::fprintf(stderr, "devcaps: no %s in %s\n", kExportName, library->path().c_str());
    return 1;
  }
  // The table kind query answers from the table alone, so an error here means the table was not
  // read at load.
  if (query(nullptr, nullptr, kCapTableKind, nullptr, nullptr) == kCapabilityError) {
    std::fprintf(stderr, "devcaps: %s is unusable: it could not read %s through %s in %s\n",
                 library->path().c_str(), kPresetTable, kPaperTableLibrary, root.driverSubdirectory().c_str());
    return 1;
  }

  std::vector<std::uint8_t> devMode(kNarrowDevModeSize, 0);
  storeU16(devMode, kDevModeSizeOffset, kNarrowDevModeSize);
  storeU16(devMode, kDevModePrintQualityOffset, static_cast<std::uint16_t>(dpi));
  storeU16(devMode, kDevModeYResolutionOffset, static_cast<std::uint16_t>(dpi));

  const auto cap = static_cast<std::uint16_t>(*capability);
  // A call with no output buffer returns the number of records for record capabilities, or the
  // whole answer for the others.
  const std::uint32_t count = query(nullptr, nullptr, cap, nullptr, devMode.data());
  std::size_t recordSize = 0;
  // Only these three capabilities return records; for the others recordSize stays 0 and only the
  // answer is printed.
  if (cap == kCapPapers) recordSize = kPaperRecordBytes;
  if (cap == kCapFeedLengths) recordSize = kFeedLengthRecordBytes;
  if (cap == kCapPositions) recordSize = kPositionRecordBytes;
  if (count == kCapabilityError) {
    std::printf("capability %u: 0xFFFFFFFF (not answered)\n", cap);
    return 0;
  }
  std::printf("capability %u at %ld dpi: %u (0x%08X)\n", cap, dpi, count, count);
  if (cap == kCapTableKind)
    std::printf("table kind characters '%c' '%c'\n", static_cast<char>(count & 0xFF), static_cast<char>(count >> 8));
  if (recordSize == 0 || count == 0) return 0;

  std::vector<std::uint8_t> out(recordSize * count, 0);
  // The second call fills a buffer sized for count records of the capability's record size.
  query(nullptr, nullptr, cap, out.data(), devMode.data());
  // Paper names are read in the system root's ANSI code page.
  if (cap == kCapPapers) printPapers(out, count, root.locale().ansiCodePage);
  if (cap == kCapFeedLengths) printFeedLengths(out);
  if (cap == kCapPositions) printPositions(out, count);
  return 0;
}

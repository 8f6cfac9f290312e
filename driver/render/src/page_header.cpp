/*
 * Works out the page header's print information from a PageSetup and writes the header.
 * physicalSize undoes load-time adjustments and gives the sizes across the head and along the
 * feed. mediaWidthMm and labelLengthMm round those sizes for both headers, and pageHeaderFields
 * sets validity, mode and feed. writePageHeader emits mode switch, optional media definition,
 * print information, mode settings and feed in that order, giving 26 bytes, or 26 + 132 = 158 with
 * a definition.
 */
#include "driver/render/page_header.h"

#include <algorithm>
#include <cstring>

#include "common/printer_commands.h"

namespace tessel::render {

namespace {

// The mask clears bits 0x40 and 0x80 of the media kind, so kinds differing only there compare
// equal.
bool isDieCut(const PaperGeometry& paper) { return (paper.mediaKind & kMediaKindMask) == kMediaKindDieCut; }

std::uint8_t clampByte(long long v) { return static_cast<std::uint8_t>(std::clamp<long long>(v, 0, 255)); }

// A size reduced back by a positive adjustment that widened it at load time.
long long unadjusted(long long tenths, long long dots, long long adjustment) {
  // Example: 620 tenths over 496 dots with adjustment 8 gives 620 * 480 / 496 = 600, truncated.
  if (adjustment <= 0 || dots <= 0) return tenths;
  return tenths * (dots - 2 * adjustment) / dots;
}

}  // namespace

std::uint8_t mediaType(const PaperGeometry& paper) {
  const std::uint16_t kind = paper.mediaKind & kMediaKindMask;
  if (kind == kMediaKindContinuous) return cmd::kMediaContinuous;
  if (kind == kMediaKindDieCut) return cmd::kMediaDieCut;
  return 0;
}

// The paper's two sizes in tenths of a millimetre as the printer sees them:
// across the head and along the feed. A rotated paper (orientation 2) holds
// its record's length group across the head and its width group along the
// feed, so both print information sizes agree with the media definition,
// which describes the paper as it lies. A positive adjustment widened a
// group when the table was loaded; the printer is told the size before it.
struct PhysicalSize {
  long long across;
  long long along;
};

PhysicalSize physicalSize(const PaperGeometry& p) {
  const long long recordWidth = unadjusted(p.recordWidth, p.recordWidthDots, p.acrossAdjustment);
  const long long recordLength = unadjusted(p.recordLength, p.recordLengthDots, p.alongAdjustment);
  // A rotated paper's across size comes from its record length group, so the along adjustment
  // decides whether it is used.
  if (p.orientation == 2) return {p.alongAdjustment > 0 ? recordLength : p.width, recordWidth};
  return {p.acrossAdjustment > 0 ? recordWidth : p.width, recordLength};
}

std::uint8_t mediaWidthMm(const PaperGeometry& p) {
  // Both flags set rounds up. For 614 tenths: up gives 62, down 61, nearest 61.
  const int r = (p.recordFlags & kFlagWidthRoundUp) ? 9 : (p.recordFlags & kFlagWidthRoundDown) ? 0 : 5;
  return clampByte((physicalSize(p).across + r) / 10);
}

std::uint8_t labelLengthMm(const PaperGeometry& p) {
  if (!isDieCut(p)) return 0;
  return clampByte((physicalSize(p).along + 5) / 10);
}

PageHeaderFields pageHeaderFields(const PageSetup& setup, std::optional<MediaDefinition> media) {
  const JobSettings& job = setup.job;
  const PaperGeometry& paper = setup.paper;
  PageHeaderFields f;
  f.media = media;
  f.mediaType = mediaType(paper);
  f.widthMm = mediaWidthMm(setup.widthPaper);
  f.lengthMm = labelLengthMm(paper);

  // printerHeldMedia then clears the type, width and length bits, though those fields are still
  // written.
  f.validity = cmd::kInfoAlways | cmd::kInfoWidth;
  if (f.mediaType != 0) f.validity |= cmd::kInfoMediaType;
  if (isDieCut(paper)) f.validity |= cmd::kInfoLength;
  if (job.qualityMode == 1) f.validity |= cmd::kInfoQuality;
  if (job.printerHeldMedia == 1) {
    f.validity &= static_cast<std::uint8_t>(~(cmd::kInfoMediaType | cmd::kInfoWidth | cmd::kInfoLength));
  }

  // A nonzero mediaClass wins over mirror, giving 0x40 even with mirror on.
  f.mode = job.mediaClass != 0 ? 0x40 : job.mirror == 1 ? 0x80 : 0x00;

  // A positive along adjustment recomputes the feed from job.feed, for die-cut paper as well.
  // Example: feed 24, b = 8, yResolution 203, quality 203 gives 16 dots.
  long long feed = isDieCut(paper) ? 0 : job.feed;
  const int b = paper.alongAdjustment;
  if (b > 0) {
    const long long quality = job.printQuality > 0 ? job.printQuality : 203;
    feed = std::max<long long>(0, job.feed - static_cast<long long>(b) * job.yResolution / quality);
  }
  f.feedDots = static_cast<std::uint16_t>(std::clamp<long long>(feed, 0, 0xFFFF));
  return f;
}

std::size_t writePageHeader(const PageHeaderFields& f, std::uint32_t rasterLines, std::uint8_t continuation,
                            std::span<std::uint8_t> out) {
  std::uint8_t* p = out.data();
  auto put = [&](std::initializer_list<std::uint8_t> bytes) {
    for (auto b : bytes) *p++ = b;
  };
  put({cmd::kEsc, cmd::kCommandPrefix, cmd::kModeSwitch, cmd::kModeRaster});
  if (f.media) {
    put({cmd::kEsc, cmd::kCommandPrefix, cmd::kMediaDefinition, cmd::kMediaDefinitionSub, 0x01});
    std::memcpy(p, f.media->data(), kMediaDefinitionSize);
    p += kMediaDefinitionSize;
  }
  // Raster count in P5..P8 least significant byte first, continuation in P9, then a zero byte.
  put({cmd::kEsc, cmd::kCommandPrefix, cmd::kPrintInformation, f.validity, f.mediaType, f.widthMm, f.lengthMm,
       static_cast<std::uint8_t>(rasterLines), static_cast<std::uint8_t>(rasterLines >> 8),
       static_cast<std::uint8_t>(rasterLines >> 16), static_cast<std::uint8_t>(rasterLines >> 24), continuation, 0});
  put({cmd::kEsc, cmd::kCommandPrefix, cmd::kModeSettings, f.mode});
  put({cmd::kEsc, cmd::kCommandPrefix, cmd::kFeedAmount, static_cast<std::uint8_t>(f.feedDots),
       static_cast<std::uint8_t>(f.feedDots >> 8)});
  return static_cast<std::size_t>(p - out.data());
}

int mediaDefinitionPaper(bool setMedia, std::optional<int> userDefaultPaper, std::optional<int> storedPaper,
                         int entryPaper) {
  if (!setMedia) return entryPaper;
  if (userDefaultPaper) return *userDefaultPaper;
  if (storedPaper) return *storedPaper;
  return entryPaper;
}

std::optional<MediaDefinition> findMediaDefinition(std::span<const std::vector<std::uint8_t>> blobs, int paperCode) {
  for (const auto& blob : blobs) {
    if (blob.size() != kMediaDefinitionSize) continue;
    // The code is read as signed little-endian, so 0xFFFF compares as -1.
    const int code = static_cast<std::int16_t>(blob[21] | (blob[22] << 8));
    if (code != paperCode) continue;
    // The first blob with a matching code ends the search; if its first byte is zero, later blobs
    // with that code are not tried.
    if (blob[0] == 0) return std::nullopt;
    MediaDefinition def;
    std::copy(blob.begin(), blob.end(), def.begin());
    return def;
  }
  return std::nullopt;
}

}  // namespace tessel::render

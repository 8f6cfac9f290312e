/*
 * Computes the page geometry reported for a device mode and a chosen paper entry: feed margins,
 * page and printable length, device capability sizes and the drawing surface size. Each public
 * function starts from resolutions(), which turns zero or negative resolutions into 203 and
 * derives a logical resolution scaled by dmScale. pageLength builds on feedMargin, and
 * deviceGeometry builds on pageLength, while surfaceSize works out its own margins. Cut papers
 * take their sizes from the entry. Continuous papers take their length from the user paper record
 * or the device mode, and a media request block length can override it. Landscape swaps the two
 * axes.
 */
#include "driver/settings/page_geometry.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace tessel::driver {
namespace {

struct Resolutions {
  std::int64_t r;   // dmPrintQuality
  std::int64_t y;   // dmYResolution
  std::int64_t d;   // logical resolution
  std::int64_t dy;  // logical resolution along the feed
};

// Resolutions that cannot be divided by zero: a device mode that was never
// merged may carry any value, and the merge forces 203 for both.
Resolutions resolutions(const DriverDevMode& dm) {
  Resolutions res;
  res.r = dm.dmPrintQuality() > 0 ? dm.dmPrintQuality() : 203;
  res.y = dm.dmYResolution() > 0 ? dm.dmYResolution() : 203;
  // Scale is a percentage of r: scale 50 with r 203 gives d = 101. A zero result, as with scale 1
  // and r 50, falls back to r on the next line.
  res.d = dm.dmScale() > 0 ? dm.dmScale() * res.r / 100 : res.r;
  if (res.d <= 0) res.d = res.r;
  // dy scales y by the same ratio d/r, so y 203 with d 101 and r 203 gives 101. It is kept at
  // least 1 because feedMargin divides by it.
  res.dy = std::max<std::int64_t>(1, res.y * res.d / res.r);
  return res;
}

// The requested length of the media request block, when it asks for one.
std::optional<std::int64_t> requestedLength(const DriverDevMode& dm) {
  if (dm.hasRequestBlock() && (dm.requestMask() & kRequestLength)) return dm.requestLengthDots();
  return std::nullopt;
}

// Saturates at the int limits instead of wrapping on the cast.
int clampInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

int logicalResolution(const DriverDevMode& dm) { return clampInt(resolutions(dm).d); }

FeedMargin feedMargin(const DriverDevMode& dm, const PaperEntry& e, const UserPaperRecord* user) {
  const Resolutions res = resolutions(dm);
  FeedMargin m;
  if (!e.isContinuous()) {
    // Cut paper: the margin is half the unprintable length, rounded to whole millimetres. Length
    // 1000 with printable 960 gives (40 + 10) / 20 = 2 mm, and the dots are half the dot
    // difference rounded up, scaled by dy/d.
    m.mm = (e.length() - e.printableLength() + 10) / 20;
    m.dots = clampInt(res.dy * ((e.lengthDots() - e.printableLengthDots() + 1) / 2) / res.d);
  } else if (user) {
    // The user paper margin is in hundredths of a millimetre: 300 gives 3 mm and (300 * 203 / 254
    // + 5) / 10 = 24 dots at y 203.
    const std::int64_t hundredths = user->feedMargin();
    m.mm = clampInt((hundredths + 50) / 100);
    m.dots = clampInt((hundredths * res.y / 254 + 5) / 10);
  } else {
    // The device mode feed is already in dots. 24 dots at dy 203 gives (24 * 2540000 / 203 +
    // 50000) / 100000 = 3 mm.
    m.dots = dm.feed();
    m.mm = clampInt((std::int64_t{dm.feed()} * 2540000 / res.dy + 50000) / 100000);
  }
  return m;
}

PageLength pageLength(const DriverDevMode& dm, const PaperEntry& e, const UserPaperRecord* user) {
  const Resolutions res = resolutions(dm);
  PageLength p;
  p.margin = feedMargin(dm, e, user);
  const std::int64_t length = !e.isContinuous() ? e.length() : user ? user->lengthTenths() : dm.lengthTenths();
  p.lengthTenths = clampInt(length);
  // 20 tenths per millimetre covers the margins at both ends. A negative result reports the full
  // length instead.
  const std::int64_t printable = length - 20 * std::int64_t{p.margin.mm};
  p.printableLengthTenths = clampInt(printable < 0 ? length : printable);
  if (!e.isContinuous()) {
    p.printableLengthDots = clampInt(std::int64_t{e.printableLengthDots()} * res.dy / res.d);
  } else {
    std::int64_t dots = dm.lengthDots();
    const auto requested = requestedLength(dm);
    // The requested length replaces lengthDots only when it exceeds both margins and differs by at
    // least 2 dots, so a one-dot difference keeps lengthDots.
    if (requested && *requested > 2 * std::int64_t{p.margin.dots} && std::abs(*requested - dots) >= 2) dots = *requested;
    // Two margins come off and one dot is added back: 800 dots with 24-dot margins gives 753.
    p.printableLengthDots = clampInt(dots - 2 * std::int64_t{p.margin.dots} + 1);
  }
  return p;
}

DeviceGeometry deviceGeometry(const DriverDevMode& dm, const PaperEntry& e, const UserPaperRecord* user) {
  const PageLength p = pageLength(dm, e, user);
  // The physical length along the feed: cut papers use the entry length, and continuous papers add
  // both margins back onto the printable length.
  const int lengthAxis = !e.isContinuous() ? e.lengthDots() : clampInt(std::int64_t{p.printableLengthDots} + 2 * p.margin.dots);
  DeviceGeometry g;
  if (dm.dmOrientation() != kOrientationLandscape) {
    // Sizes are the tenths values times 100, negated. The across offset is half the unprintable
    // width, and the along offset is the feed margin.
    g.horizontalSize = -100 * e.printableWidth();
    g.verticalSize = clampInt(-100 * std::int64_t{p.printableLengthTenths});
    g.horizontalResolution = e.printableWidthDots();
    g.verticalResolution = p.printableLengthDots;
    g.offsetX = e.acrossMargin() / 2;
    g.offsetY = p.margin.dots;
    g.physicalWidth = e.widthDots();
    g.physicalHeight = lengthAxis;
  } else {
    g.horizontalSize = clampInt(-100 * std::int64_t{p.printableLengthTenths});
    g.verticalSize = -100 * e.printableWidth();
    g.horizontalResolution = p.printableLengthDots;
    g.verticalResolution = e.printableWidthDots();
    g.offsetX = p.margin.dots;
    g.offsetY = e.acrossMargin() / 2;
    g.physicalWidth = lengthAxis;
    g.physicalHeight = e.widthDots();
  }
  return g;
}

SurfaceSize surfaceSize(const DriverDevMode& dm, const PaperEntry& e, const UserPaperRecord* user) {
  const Resolutions res = resolutions(dm);
  const bool continuous = e.isContinuous();
  std::int64_t margins;
  if (!continuous) {
    margins = std::int64_t{e.lengthDots()} - e.printableLengthDots();
  } else {
    // Continuous papers use two feed margins, taken from the request block feed when its valid
    // mask reports that feed in dots, else from dm.feed().
    const bool blockFeed = dm.hasRequestBlock() && (dm.validMask() & kRequestFeedDots);
    margins = 2 * std::int64_t{blockFeed ? dm.requestFeed() : dm.feed()};
  }
  std::int64_t printable = std::int64_t{dm.lengthDots()} - margins;
  // A user paper recomputes the printable length from its own feed margin, converted as in
  // feedMargin. The margins used below stay unchanged.
  if (user) printable = std::int64_t{dm.lengthDots()} - 2 * ((res.y * user->feedMargin() / 254 + 5) / 10);

  // For cut paper the printable dots are scaled by y/r, not dy/d as in pageLength.
  std::int64_t along = continuous ? printable : res.y * e.printableLengthDots() / res.r;
  const auto requested = requestedLength(dm);
  if (requested && continuous && *requested > margins && std::abs(*requested - dm.lengthDots()) >= 2)
    along = *requested - margins;
  // Continuous lengths count both end dots, matching pageLength.
  if (continuous) ++along;

  const int across = std::max(0, static_cast<int>(e.printableWidthDots()));
  const int alongPixels = clampInt(std::max<std::int64_t>(0, along));
  // Landscape returns the along extent first.
  if (dm.dmOrientation() == kOrientationLandscape) return {alongPixels, across};
  return {across, alongPixels};
}

}  // namespace tessel::driver

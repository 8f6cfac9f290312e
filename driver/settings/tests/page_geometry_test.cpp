/*
 * Checks how a device mode, a paper entry and an optional user paper become the drawing surface
 * size, the device geometry and the page length. Continuous paper takes its length from the device
 * mode, while fixed-length paper takes it from the entry. Landscape swaps the across and along
 * values. Each test builds a fresh Page from the standard table in portrait and changes only what
 * it checks.
 */
#include <gtest/gtest.h>

#include <functional>

#include "driver/settings/devmode_builder.h"
#include "driver/settings/page_geometry.h"
#include "fixtures.h"

namespace tessel::driver {
namespace {

struct Page {
  PaperTable table = testing::standardTable();
  DriverDevMode dm = baseDefaultDevMode(u"p", {});
  Page() { dm.setDmOrientation(kOrientationPortrait); }
  // 812 dots minus 24 gives the 788 printable width used in the expectations.
  const PaperEntry& roll() const { return table.entries[2]; }   // 102 mm continuous: 812 dots, 788 printable
  const PaperEntry& label() const { return table.entries[1]; }  // 102 x 152 mm: 1218 dots, 1194 printable
};

TEST(PageGeometry, ContinuousPaperPortraitAndLandscape) {
  Page s;  // Feed 24, length 1218 dots
  const SurfaceSize portrait = surfaceSize(s.dm, s.roll(), nullptr);
  EXPECT_EQ(portrait.width, 788);
  // The 1218-dot default length, minus a 24-dot feed at each end, plus one.
  EXPECT_EQ(portrait.height, 1218 - 48 + 1);
  const DeviceGeometry g = deviceGeometry(s.dm, s.roll(), nullptr);
  // Sizes come out as negative values of 100 times tenths of a millimetre. 986 is the printable
  // width of the 1016-tenth roll.
  EXPECT_EQ(g.horizontalSize, -100 * 986);
  EXPECT_EQ(g.verticalSize, -100 * (1524 - 20 * 3));
  EXPECT_EQ(g.horizontalResolution, 788);
  EXPECT_EQ(g.verticalResolution, 1171);
  EXPECT_EQ(g.offsetX, 12);
  EXPECT_EQ(g.offsetY, 24);
  EXPECT_EQ(g.physicalWidth, 812);
  // The printable height plus both 24-dot feeds gives 1219 rather than 1218, because of the added
  // dot.
  EXPECT_EQ(g.physicalHeight, 1171 + 48);

  // In landscape the width and height, the resolutions, the offsets and the physical sizes all
  // exchange.
  s.dm.setDmOrientation(kOrientationLandscape);
  const SurfaceSize landscape = surfaceSize(s.dm, s.roll(), nullptr);
  EXPECT_EQ(landscape.width, 1171);
  EXPECT_EQ(landscape.height, 788);
  const DeviceGeometry l = deviceGeometry(s.dm, s.roll(), nullptr);
  EXPECT_EQ(l.horizontalSize, g.verticalSize);
  EXPECT_EQ(l.verticalSize, g.horizontalSize);
  EXPECT_EQ(l.horizontalResolution, 1171);
  EXPECT_EQ(l.verticalResolution, 788);
  EXPECT_EQ(l.offsetX, 24);
  EXPECT_EQ(l.offsetY, 12);
  EXPECT_EQ(l.physicalWidth, 1219);
  EXPECT_EQ(l.physicalHeight, 812);
}

TEST(PageGeometry, FixedLengthPaperUsesTheEntry) {
  Page s;
  // The length dots on the device mode apply only to continuous paper, so the label still reads
  // its own 1218 dots.
  s.dm.setLengthDots(5000);  // ignored for labels
  const PageLength p = pageLength(s.dm, s.label(), nullptr);
  EXPECT_EQ(p.margin.mm, 2);
  EXPECT_EQ(p.margin.dots, 12);
  EXPECT_EQ(p.lengthTenths, 1524);
  // 1524 minus 2 mm at each end gives 1484 printable tenths, and 1218 minus 24 gives 1194 dots.
  EXPECT_EQ(p.printableLengthTenths, 1484);
  EXPECT_EQ(p.printableLengthDots, 1194);
  const DeviceGeometry g = deviceGeometry(s.dm, s.label(), nullptr);
  EXPECT_EQ(g.physicalHeight, 1218);
  EXPECT_EQ(g.offsetY, 12);
  const SurfaceSize surface = surfaceSize(s.dm, s.label(), nullptr);
  EXPECT_EQ(surface.width, 788);
  EXPECT_EQ(surface.height, 1194);
}

TEST(PageGeometry, SurfaceLengthFollowsRequestsAndUserPapers) {
  struct Case {
    const char* what;
    std::function<void(DriverDevMode&)> set;
    bool user;
    int height;
  };
  // Each case starts from a fresh Page. A requested length of 1219 is within a dot of the 1218
  // default and changes nothing. A request with block size 0 is ignored. A feed of 40 is taken
  // twice. A length shorter than both margins gives height 0.
  const Case cases[] = {
      {"requested length", [](DriverDevMode& d) { d.setRequestMask(kRequestLength); d.setRequestLengthDots(1000); },
       false, 1000 - 48 + 1},
      {"requested length within a dot", [](DriverDevMode& d) { d.setRequestMask(kRequestLength); d.setRequestLengthDots(1219); },
       false, 1171},
      {"request without the block", [](DriverDevMode& d) {
         d.setRequestMask(kRequestLength);
         d.setRequestLengthDots(1000);
         d.setRequestBlockSize(0);
       },
       false, 1171},
      {"feed of the block in dots", [](DriverDevMode& d) { d.setRequestFeed(40); }, false, 1218 - 80 + 1},
      {"user paper margin", [](DriverDevMode&) {}, true, 1218 - 2 * 40 + 1},
      {"margins longer than the paper", [](DriverDevMode& d) { d.setLengthDots(20); }, false, 0},
  };
  // 500 hundredths is a 5 mm feed margin, which is 40 dots. The 8000-hundredth length reads back
  // as 800 tenths.
  const UserPaperRecord user = testing::userPaper(260, 8000, 500);  // 5 mm feed margin: 40 dots
  for (const Case& c : cases) {
    Page s;
    c.set(s.dm);
    EXPECT_EQ(surfaceSize(s.dm, s.roll(), c.user ? &user : nullptr).height, c.height) << c.what;
  }
  Page s;
  const PageLength p = pageLength(s.dm, s.roll(), &user);
  EXPECT_EQ(p.margin.mm, 5);
  EXPECT_EQ(p.margin.dots, 40);
  EXPECT_EQ(p.lengthTenths, 800);
}

// Zero scale, print quality and y resolution fall back to 203 dpi, so none of the three results
// divides by zero.
TEST(PageGeometry, ResolutionsOfZeroDoNotDivideByZero) {
  Page s;
  s.dm.setDmScale(0);
  s.dm.setDmPrintQuality(0);
  s.dm.setDmYResolution(0);
  EXPECT_EQ(logicalResolution(s.dm), 203);
  EXPECT_EQ(surfaceSize(s.dm, s.label(), nullptr).height, 1194);
  EXPECT_EQ(deviceGeometry(s.dm, s.roll(), nullptr).verticalResolution, 1171);
}

}  // namespace
}  // namespace tessel::driver

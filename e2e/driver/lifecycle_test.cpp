// Devices, surfaces, banding and the page hooks called one by one.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/settings/driver_devmode.h"
#include "driver_fixture.h"

namespace tessel::driver {
namespace {

using testing::DriverRoot;
using testing::DriverSession;

// Holds one device, and its surface once enabled, for a test. The destructor undoes the steps in
// reverse order: unlock the view, disable the surface, disable the device, then delete the engine
// device.
struct Device {
  DriverSession& s;
  PsHdev hdev = nullptr;
  PsDhpdev d = nullptr;
  PsHsurf surface = nullptr;
  PsSurfaceView* view = nullptr;

  // d may be null; tests check it before using the device.
  Device(DriverSession& session, const std::vector<std::uint8_t>& devMode) : s(session) {
    d = s.enableDevice(devMode, &hdev);
  }
  // The view stays locked until the destructor, so tests can read its size and flags and draw into
  // it.
  bool enableSurface() {
    surface = s.hook<PsFnDrvEnableSurface>(PS_INDEX_DrvEnableSurface)(d);
    if (surface) view = EngLockSurface(surface);
    return surface != nullptr;
  }
  ~Device() {
    if (view) EngUnlockSurface(view);
    if (surface) s.hook<PsFnDrvDisableSurface>(PS_INDEX_DrvDisableSurface)(d);
    if (d) s.hook<PsFnDrvDisablePDEV>(PS_INDEX_DrvDisablePDEV)(d);
    PsDeleteEngineDevice(hdev);
  }
  // Rows are copied at the view's rowStep, clipped to the smaller width and height of the page and
  // the surface. The view must be locked first.
  void draw(unsigned seed) {
    const auto page = testing::testPage(seed);
    for (int y = 0; y < std::min(view->height, page.height); ++y)
      std::memcpy(view->scan0 + static_cast<std::ptrdiff_t>(y) * view->rowStep,
                  page.pixels.data() + static_cast<std::size_t>(y) * page.width,
                  static_cast<std::size_t>(std::min(view->width, page.width)));
  }
};

TEST(DeviceLifecycle, BandingUpToSixteenBandsAndNoneAfterSixteenFailures) {
  DriverRoot root;
  DriverSession s(root);
  ASSERT_TRUE(s.enable());
  s.startJob();
  {
    Device dev(s, root.driverDevMode());
    ASSERT_NE(dev.d, nullptr);
    // With the next 16 bitmap allocations failing, enabling the surface fails. With 15 failing it
    // succeeds, and the surface is marked as banding.
    PsFailNextBitmaps(16);
    EXPECT_FALSE(dev.enableSurface());
    EXPECT_EQ(EngGetLastError(), 8u);
    PsFailNextBitmaps(15);
    ASSERT_TRUE(dev.enableSurface());
    EXPECT_NE(dev.view->flags & PS_SURFACE_BANDING, 0u);
    ASSERT_TRUE(s.hook<PsFnDrvStartDoc>(PS_INDEX_DrvStartDoc)(dev.view, u"bands", s.jobId));
    ASSERT_TRUE(s.hook<PsFnDrvStartPage>(PS_INDEX_DrvStartPage)(dev.view));
    // Landscape pages are cut along x: sixteen bands of the page width.
    PsPoint origin{};
    ASSERT_TRUE(s.hook<PsFnDrvStartBanding>(PS_INDEX_DrvStartBanding)(dev.view, &origin));
    int bands = 0;
    std::vector<int> origins;
    // A band origin with x of -1 ends the loop. The cap of 20 stops a driver that never ends it.
    while (origin.x != -1 && bands < 20) {
      origins.push_back(origin.x + origin.y);
      ++bands;
      ASSERT_TRUE(s.hook<PsFnDrvNextBand>(PS_INDEX_DrvNextBand)(dev.view, &origin));
    }
    EXPECT_EQ(bands, 16);
    // The second band starts one surface width along, so each band is as wide as the view.
    EXPECT_EQ(origins[1], dev.view->width);
    s.hook<PsFnDrvEndDoc>(PS_INDEX_DrvEndDoc)(dev.view, 0);
  }
  // The spooler job is discarded; this test reads nothing from the port.
  AbortPrinter(s.printer);
  s.disableDriver();
}

TEST(DeviceLifecycle, PaperWithoutPrintableLengthFailsDeviceEnable) {
  DriverRoot root;
  DriverSession s(root);
  ASSERT_TRUE(s.enable());
  s.startJob();
  auto bytes = root.driverDevMode();
  DriverDevMode dm(std::span<const std::uint8_t, kDevModeSize>(bytes.data(), kDevModeSize));
  dm.setDmPaperSize(354);  // 62 mm continuous tape
  dm.setDmFields(dm.dmFields() | kFieldPaperSize);
  dm.setFeed(2000);  // margins longer than the tape
  const auto b = dm.bytes();
  PsHdev hdev = nullptr;
  // The device is refused, but the engine device was still created, so it is deleted below.
  EXPECT_EQ(s.enableDevice({b.begin(), b.end()}, &hdev), nullptr);
  EXPECT_EQ(EngGetLastError(), 87u);
  PsDeleteEngineDevice(hdev);
  AbortPrinter(s.printer);
  s.disableDriver();
}

TEST(DeviceLifecycle, HooksRefuseAHandleWithoutTheSignature) {
  DriverRoot root;
  DriverSession s(root);
  ASSERT_TRUE(s.enable());
  // Filling the words with a constant gives the handle contents that lack the driver's signature.
  std::vector<std::uint32_t> junk(64, 0x12345678);
  PsSurfaceView view{};
  view.dhpdev = junk.data();
  EXPECT_FALSE(s.hook<PsFnDrvStartPage>(PS_INDEX_DrvStartPage)(&view));
  EXPECT_EQ(EngGetLastError(), 87u);
  // A null device handle is refused as well, with no surface created.
  EXPECT_EQ(s.hook<PsFnDrvEnableSurface>(PS_INDEX_DrvEnableSurface)(nullptr), nullptr);
  EXPECT_FALSE(s.hook<PsFnDrvResetPDEV>(PS_INDEX_DrvResetPDEV)(junk.data(), nullptr));
  s.disableDriver();
}

// Spooler path (no monitor): a page sent without being started counts, and a
// device reset in the middle of the document carries the job on.
TEST(DeviceLifecycle, UnstartedPageCountsAndResetCarriesTheJob) {
  // No language monitor and attributes 0, so output goes through the spooler job and reaches the
  // port file.
  DriverRoot root({false, 0});
  DriverSession s(root);
  ASSERT_TRUE(s.enable());
  s.startJob();
  const auto devMode = root.driverDevMode();
  auto startDoc = s.hook<PsFnDrvStartDoc>(PS_INDEX_DrvStartDoc);
  auto startPage = s.hook<PsFnDrvStartPage>(PS_INDEX_DrvStartPage);
  auto sendPage = s.hook<PsFnDrvSendPage>(PS_INDEX_DrvSendPage);
  auto endDoc = s.hook<PsFnDrvEndDoc>(PS_INDEX_DrvEndDoc);
  {
    Device first(s, devMode);
    ASSERT_TRUE(first.enableSurface());
    ASSERT_TRUE(startDoc(first.view, u"hooks", s.jobId));
    first.draw(1);
    ASSERT_TRUE(sendPage(first.view));  // no DrvStartPage before it
    ASSERT_TRUE(startPage(first.view));
    first.draw(2);
    ASSERT_TRUE(sendPage(first.view));

    Device second(s, devMode);
    // The first device's state is handed to the second before the second gets its surface, so the
    // document continues on the same job id.
    ASSERT_TRUE(s.hook<PsFnDrvResetPDEV>(PS_INDEX_DrvResetPDEV)(first.d, second.d));
    ASSERT_TRUE(second.enableSurface());
    ASSERT_TRUE(startDoc(second.view, u"hooks", s.jobId));
    ASSERT_TRUE(startPage(second.view));
    second.draw(3);
    ASSERT_TRUE(sendPage(second.view));
    ASSERT_TRUE(endDoc(second.view, 0));
  }
  // Both devices are torn down at the end of the block, before the driver is disabled. Ending the
  // spooler document afterwards writes the job to the port file.
  s.disableDriver();
  ASSERT_TRUE(EndDocPrinter(s.printer));
  const auto labels = testing::decode(root.portBytes());
  // Three sent pages give three labels, counting the one sent without DrvStartPage.
  ASSERT_EQ(labels.size(), 3u);
  // The first and last pages carry different print commands.
  EXPECT_EQ(labels[0].printCommand, 0x0C);
  EXPECT_EQ(labels[2].printCommand, 0x1A);
  // Only the first page of the document starts with ESC @; the pages after
  // it are repeats of the job (P9 = 1).
  EXPECT_EQ(labels[0].header.printInformation->continuation, 0);
  EXPECT_EQ(labels[1].header.printInformation->continuation, 1);
  EXPECT_EQ(labels[2].header.printInformation->continuation, 1);
}

}  // namespace
}  // namespace tessel::driver

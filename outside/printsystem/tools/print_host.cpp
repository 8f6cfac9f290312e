/*
 * Runs one print job in process against a system root. It opens the printer, loads the driver
 * named in the printer's level-2 driver information, enables it and collects its hook table. It
 * then drives those hooks through device, surface, document, page and band calls before the
 * spooler delivers the job. State flows through the printer handle, the engine device bound to the
 * driver's device, and the locked surface view that each page hook receives. A failure at any
 * stage is reported in PrintJobResult::message; once a job has started, a failure aborts it, and
 * clean-up runs in the reverse order of creation.
 */
#include "contracts/spooler_query.h"
#include "print_host.h"

#include <array>
#include <cstring>
#include <map>

#include "common/byte_writer.h"
#include "platform/code_page.h"
#include "platform/shared_library.h"
#include "printsystem/print_system.h"

namespace tessel::printsystem {
namespace {

using contracts::queryBuffer;

// Sizes and offsets inside the device mode: the public part's length, where the copy count and the
// field flags sit, and the flag bit that marks copies as set.
constexpr std::size_t kDevModePublicSize = 220;
constexpr std::size_t kCopiesOffset = 86, kFieldsOffset = 72;
constexpr std::uint32_t kFieldCopies = 0x100;
// Compared with EngGetLastError after a failed page to tell a failed port write from a driver
// failure.
constexpr std::uint32_t kWriteFault = 29;

// The hooks by index.
struct Hooks {
  // Filled from the driver's enable data; a later entry with the same index replaces an earlier
  // one, and get returns null for an index the driver did not supply.
  std::map<uint32_t, void*> byIndex;
  template <typename Fn>
  Fn get(uint32_t index) const {
    auto it = byIndex.find(index);
    return it == byIndex.end() ? nullptr : reinterpret_cast<Fn>(it->second);
  }
};

std::string lastErrorText() { return "error " + std::to_string(EngGetLastError()); }

// A device mode with only the copies: what an application that sets nothing
// else hands in.
std::vector<std::uint8_t> copiesDevMode(const std::u16string& printer) {
  std::vector<std::uint8_t> dm(kDevModePublicSize, 0);
  // At most 31 name characters are stored as UTF-16 from offset 0, so the 32nd slot, bytes 62 and
  // 63, stays zero and ends the name.
  for (std::size_t i = 0; i < printer.size() && i < 31; ++i) storeU16(dm, i * 2, printer[i]);
  storeU16(dm, 64, 0x0401);
  // Offsets 68 and 70 hold the sizes that runPrintJob reads back as the declared length: here the
  // public size and no extra part.
  storeU16(dm, 68, kDevModePublicSize);
  storeU16(dm, 70, 0);
  return dm;
}

void setCopies(std::vector<std::uint8_t>& dm, int copies) {
  // A shorter device mode is first padded with zeros so that the copy and flag offsets exist.
  if (dm.size() < kDevModePublicSize) dm.resize(kDevModePublicSize, 0);
  storeU16(dm, kCopiesOffset, static_cast<std::uint16_t>(copies));
  // ORs the copies bit into the existing flags, so the other fields the application set stay
  // marked.
  storeU32(dm, kFieldsOffset, loadU32(dm, kFieldsOffset) | kFieldCopies);
}

// Draws the part of the image that falls on the band at `origin`.
void draw(const GreyImage& image, PsSurfaceView* view, PsPoint origin) {
  for (int y = 0; y < view->height; ++y) {
    const int iy = y + origin.y;
    if (iy < 0 || iy >= image.height) continue;
    // Only image rows and columns that fall inside the band are copied, and the rest of the band
    // is left as it is. With an image 300 wide and a band 200 wide at origin.x 200, columns 200 to
    // 299 land in band columns 0 to 99.
    const int x0 = std::max(0, origin.x);
    const int x1 = std::min(image.width, origin.x + view->width);
    if (x1 <= x0) continue;
    std::memcpy(view->scan0 + static_cast<std::ptrdiff_t>(y) * view->rowStep + (x0 - origin.x),
                image.pixels.data() + static_cast<std::size_t>(iy) * image.width + x0, static_cast<std::size_t>(x1 - x0));
  }
}

std::string deliveryError(PsHandle printer) {
  uint32_t needed = 0;
  PsLastDeliveryErrorUtf8(printer, nullptr, 0, &needed);
  std::string text(needed, '\0');
  // The first call only sizes the text. needed counts the terminator, which the resize drops, and
  // when there is nothing to report the result stays empty.
  if (needed && PsLastDeliveryErrorUtf8(printer, text.data(), needed, &needed)) text.resize(needed - 1);
  return text;
}

}  // namespace

PrintJobResult runPrintJob(const PrintJobRequest& request) {
  PrintJobResult result;
  // Sets the print system's root for every later call in this process.
  PsSetSystemRootUtf8(request.root.c_str());
  const std::u16string printerName = platform::utf8ToUtf16(request.printer);
  PsHandle printer = nullptr;
  if (!OpenPrinterW(printerName.c_str(), &printer, nullptr)) {
    result.message = "no printer named \"" + request.printer + "\" in " + request.root.string();
    return result;
  }
  // Closes the printer on every return below, including the early ones.
  struct Closer {
    PsHandle h;
    ~Closer() { ClosePrinter(h); }
  } closer{printer};

  // queryBuffer runs the sizing and filling calls; an empty result means the query failed.
  const auto driverInfo = queryBuffer([&](void* b, uint32_t s, uint32_t* n) {
    return GetPrinterDriverW(printer, nullptr, 2, b, s, n);
  });
  if (driverInfo.empty()) {
    result.message = "no driver information for " + request.printer;
    return result;
  }
  const std::string driverPath =
      platform::utf16ToUtf8(reinterpret_cast<const PsDriverInfo2*>(driverInfo.data())->driverPath);
  std::string error;
  auto driver = platform::SharedLibrary::load(driverPath, &error);
  if (!driver) {
    result.message = "cannot load the printer driver: " + error;
    return result;
  }
  auto enableDriver = driver->function<PsFnDrvEnableDriver>("DrvEnableDriver");
  PsDrvEnableData data{};
  // The driver must export DrvEnableDriver and accept this engine version; its hook table arrives
  // in data.
  if (!enableDriver || !enableDriver(PS_ENGINE_VERSION, sizeof data, &data)) {
    result.message = "the printer driver " + driverPath + " does not enable (" + lastErrorText() + ")";
    return result;
  }
  Hooks hooks;
  for (uint32_t i = 0; i < data.count; ++i) hooks.byIndex[data.fns[i].index] = data.fns[i].fn;
  const auto disableDriver = hooks.get<PsFnDrvDisableDriver>(PS_INDEX_DrvDisableDriver);
  const auto enablePdev = hooks.get<PsFnDrvEnablePDEV>(PS_INDEX_DrvEnablePDEV);
  const auto completePdev = hooks.get<PsFnDrvCompletePDEV>(PS_INDEX_DrvCompletePDEV);
  const auto disablePdev = hooks.get<PsFnDrvDisablePDEV>(PS_INDEX_DrvDisablePDEV);
  const auto enableSurface = hooks.get<PsFnDrvEnableSurface>(PS_INDEX_DrvEnableSurface);
  const auto disableSurface = hooks.get<PsFnDrvDisableSurface>(PS_INDEX_DrvDisableSurface);
  const auto startDoc = hooks.get<PsFnDrvStartDoc>(PS_INDEX_DrvStartDoc);
  const auto startPage = hooks.get<PsFnDrvStartPage>(PS_INDEX_DrvStartPage);
  const auto sendPage = hooks.get<PsFnDrvSendPage>(PS_INDEX_DrvSendPage);
  const auto startBanding = hooks.get<PsFnDrvStartBanding>(PS_INDEX_DrvStartBanding);
  const auto nextBand = hooks.get<PsFnDrvNextBand>(PS_INDEX_DrvNextBand);
  const auto endDoc = hooks.get<PsFnDrvEndDoc>(PS_INDEX_DrvEndDoc);
  // All twelve hooks are required, so a driver missing any of them is refused before a job starts.
  if (!disableDriver || !enablePdev || !completePdev || !disablePdev || !enableSurface || !disableSurface ||
      !startDoc || !startPage || !sendPage || !startBanding || !nextBand || !endDoc) {
    result.message = "the printer driver lacks a hook";
    return result;
  }

  // An application's device mode wins; otherwise the printer's own level-2 device mode is copied,
  // if it has one.
  std::optional<std::vector<std::uint8_t>> devMode = request.devMode;
  if (!devMode) {
    const auto info = queryBuffer([&](void* b, uint32_t s, uint32_t* n) { return GetPrinterW(printer, 2, b, s, n); });
    const auto* info2 = info.empty() ? nullptr : reinterpret_cast<const PsPrinterInfo2*>(info.data());
    if (info2 && info2->devMode && info2->devModeSize) {
      const auto* p = static_cast<const std::uint8_t*>(info2->devMode);
      devMode.emplace(p, p + info2->devModeSize);
    }
  }
  // Copies need a device mode to live in, so without one a minimal device mode naming the printer
  // is built.
  if (request.copies) {
    if (!devMode) devMode = copiesDevMode(printerName);
    setCopies(*devMode, *request.copies);
  }
  // At least 72 bytes are needed to read the two 16-bit size fields at 68 and 70; a shorter device
  // mode is dropped and the driver gets null.
  if (devMode && devMode->size() >= 72) {
    // The engine hands the driver exactly what the device mode declares.
    const std::size_t declared = loadU16(*devMode, 68) + std::size_t{loadU16(*devMode, 70)};
    // Pads but never trims: 220 bytes declaring 220 + 80 grow to 300 with zeros, while 300 bytes
    // declaring 220 stay at 300.
    devMode->resize(std::max(declared, devMode->size()), 0);
  } else if (devMode) {
    devMode.reset();
  }

  const std::u16string doc = platform::utf8ToUtf16(request.document);
  PsDocInfo1 docInfo{doc.c_str(), nullptr, u"RAW"};
  result.jobId = StartDocPrinterW(printer, 1, &docInfo);
  // A zero job id means the spooler refused the job; the driver was enabled above, so it is
  // disabled before returning.
  if (!result.jobId) {
    disableDriver();
    result.message = "cannot start a job on " + request.printer + " (" + lastErrorText() + ")";
    return result;
  }
  const std::string jobText = "job " + std::to_string(result.jobId);

  PsHdev hdev = PsCreateEngineDevice(printer);
  PsGdiInfo caps{};
  PsDevInfo devInfo{};
  std::array<PsHsurf, 8> patterns{};
  // The driver fills caps, devInfo and up to eight pattern surfaces, and the device mode pointer
  // is null when there is none.
  PsDhpdev dhpdev = enablePdev(devMode ? devMode->data() : nullptr, nullptr, patterns.size(), patterns.data(),
                               sizeof caps, &caps, sizeof devInfo, &devInfo, hdev, printerName.c_str(), printer);
  std::string failure;
  bool cancelled = false;
  if (!dhpdev) {
    failure = "the driver cannot enable a device for " + request.printer + " (" + lastErrorText() + ")";
  } else {
    // hdev is bound to the driver's device before completePdev hands the driver the engine device.
    PsBindDriverDevice(hdev, dhpdev);
    completePdev(dhpdev, hdev);
    // As in the engine test, the next bands - 1 bitmap creations fail, so enableSurface's first
    // attempts are refused; resetting the count to 0 right after keeps those failures from
    // reaching later allocations.
    if (request.bands && *request.bands > 1) PsFailNextBitmaps(static_cast<uint32_t>(*request.bands - 1));
    PsHsurf surface = enableSurface(dhpdev);
    PsFailNextBitmaps(0);
    if (!surface) {
      failure = "the driver cannot create a drawing surface (" + lastErrorText() + ")";
    } else {
      PsSurfaceView* view = EngLockSurface(surface);
      startDoc(view, doc.c_str(), result.jobId);
      // Clears the last error so that a code seen after a failed hook comes from this job's pages.
      EngSetLastError(0);
      for (std::size_t i = 0; i < request.pages.size() && failure.empty(); ++i) {
        const int pageNumber = static_cast<int>(i + 1);
        // The job is cancelled before the page is drawn, so that page's hooks run against a
        // cancelled job, and their failure is reported as a cancellation.
        if (request.cancelAtPage && *request.cancelAtPage == pageNumber) {
          PsCancelJob(printer, result.jobId);
          cancelled = true;
        }
        const std::string where = " at page " + std::to_string(pageNumber);
        if (!startPage(view)) {
          failure = "output to the printer's port failed" + where;
          break;
        }
        bool ok = true;
        // A banding surface is drawn band by band: startBanding and nextBand set the next band's
        // origin, and an x of -1 ends the page.
        if (view->flags & PS_SURFACE_BANDING) {
          PsPoint origin{};
          ok = startBanding(view, &origin);
          while (ok && origin.x != -1) {
            draw(request.pages[i], view, origin);
            ok = nextBand(view, &origin);
          }
        } else {
          // A plain surface takes the whole page at origin 0,0 and sends it in one call.
          draw(request.pages[i], view, {0, 0});
          ok = sendPage(view);
        }
        if (!ok) {
          failure = cancelled                           ? "the job was cancelled" + where
                    : EngGetLastError() == kWriteFault ? "output to the printer's port failed" + where
                                                       : "the driver could not send the page" + where;
          break;
        }
        // Counts only pages whose hooks all succeeded.
        ++result.pagesSent;
      }
      // The end of the document sends what the driver and the monitor still
      // hold: its failure is the job's failure.
      if (!endDoc(view, failure.empty() ? 0 : PS_ED_ABORTDOC) && failure.empty())
        failure = "output to the printer's port failed at the end of the document (" + lastErrorText() + ")";
      // Clean-up runs in reverse order of creation: view, surface, driver device, engine device,
      // driver.
      EngUnlockSurface(view);
      disableSurface(dhpdev);
    }
    disablePdev(dhpdev);
  }
  PsDeleteEngineDevice(hdev);
  disableDriver();

  if (!failure.empty()) {
    // On failure EndDocPrinter is never reached; the job is aborted instead.
    AbortPrinter(printer);
    result.message = jobText + " failed: " + failure;
    return result;
  }
  // The job's spooled size is read before EndDocPrinter, because a delivered job can no longer be
  // queried.
  const auto job = queryBuffer([&](void* b, uint32_t s, uint32_t* n) { return GetJobW(printer, result.jobId, 1, b, s, n); });
  if (!job.empty()) result.spooledBytes = reinterpret_cast<const PsJobInfo1*>(job.data())->spooledBytes;
  // EndDocPrinter delivers the job to the port; if delivery fails, the spooler's delivery error
  // becomes the message.
  if (!EndDocPrinter(printer)) {
    result.message = jobText + " failed: " + deliveryError(printer);
    return result;
  }
  result.printed = true;
  result.message = jobText + " printed on " + request.printer + ": " + std::to_string(result.pagesSent) + " page(s)";
  return result;
}

}  // namespace tessel::printsystem

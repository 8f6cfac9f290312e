// Document and page hooks: DrvStartDoc, DrvStartPage, DrvSendPage, DrvEndDoc.
#include <cstring>
#include <vector>

#include "driver/output/output_channel.h"
#include "hooks.h"
#include "platform/last_error.h"
#include "page_render.h"
#include "print_log_calls.h"
#include "printer_device.h"

namespace tessel::driver {
namespace {

void fillWhite(PsSurfaceView* view) {
  // Writes width bytes of 0xFF per row, stepping by rowStep, so any bytes past width in a row are
  // left untouched.
  for (int y = 0; y < view->height; ++y)
    std::memset(view->scan0 + static_cast<std::ptrdiff_t>(y) * view->rowStep, 0xFF, static_cast<std::size_t>(view->width));
}

// The sink holds the device by reference and must not outlive it.
job::ByteSink writerOf(PrinterDevice& device) {
  return [&device](std::span<const std::uint8_t> bytes) { return writeDevice(device, bytes); };
}

}  // namespace

bool monitorPath(const PrinterDevice& device) {
  return device.job->devMode().bidirectional() != 0 || device.out.direct;
}

bool renderSurfacePage(PrinterDevice& device, PsSurfaceView* view) {
  // A DrvSendPage without a matching DrvStartPage still counts the page and marks one as opened,
  // so the next DrvStartPage sends the withheld page start.
  if (!(device.flags & kFlagPageInProgress)) {
    ++device.pageCount;  // a page sent without being started still counts
    device.flags |= kFlagFirstPageOpened;
  }
  std::uint64_t built = 0;
  // The print log's images of this page's labels.
  std::optional<printlog::JobInfo> logJob;
  // logJob lives in this frame because the label sink refers to it while renderPage runs.
  if (device.log.log && device.log.log->savesImages()) logJob = printLogJob(device);
  job::PageOptions options;
  options.monitorPath = monitorPath(device);
  options.cancelled = [view] { return EngCheckAbort(view) != 0; };
  options.captureLabel = printLogLabelSink(device, logJob, device.pageCount);
  const job::PageResult result = device.job->renderPage({view->scan0, view->width, view->height, view->rowStep},
                                                        device.pageCount, writerOf(device), options, &built);
  // Bytes built are added even when the page fails; on failure the page-in-progress flag stays
  // set, so a following DrvStartPage returns without starting a page.
  device.byteTotal += built;
  if (result != job::PageResult::Ok) return false;
  device.flags &= ~kFlagPageInProgress;
  return true;
}

PsBool DrvStartDoc(PsSurfaceView* view, const char16_t* docName, uint32_t jobId) {
  PrinterDevice* device = deviceOf(view);
  if (!device) return 0;
  device->flags |= kFlagDocumentStarted;
  // After a device reset, the page count, document name and monitor port carry over unchanged.
  if (!(device->flags & kFlagContinuesAfterReset)) {
    device->pageCount = 0;
    device->flags &= ~(kFlagFirstPageOpened | kFlagPageInProgress | kFlagPageSuppressed | kFlagPageSuppressed2);
    device->documentName = docName ? docName : u"";
    device->jobId = jobId;
    if (device->out.direct)
      openMonitorPort(device->out, std::u16string(device->printerName), device->job->devMode().dmDeviceName(),
                      std::u16string(device->documentName), jobId, device->job->devMode().distributedPrinting() == 1);
  }
  // The job's submission time, for the print log.
  uint32_t needed = 0;
  GetJobW(device->printer, device->jobId, 1, nullptr, 0, &needed);
  if (needed >= sizeof(PsJobInfo1)) {
    // Rounded up to 8-byte words for alignment: needed 300 gives 38 words, or 304 bytes.
    std::vector<std::uint64_t> buffer((needed + 7) / 8);
    if (GetJobW(device->printer, device->jobId, 1, buffer.data(), static_cast<uint32_t>(buffer.size() * 8), &needed)) {
      device->log.submitted = reinterpret_cast<const PsJobInfo1*>(buffer.data())->submitted;
      device->log.haveSubmitted = true;
    }
  }
  return 1;
}

PsBool DrvStartPage(PsSurfaceView* view) {
  PrinterDevice* device = deviceOf(view);
  if (!device) return 0;
  if (device->flags & kFlagOutputFailed) return 0;
  if (device->flags & (kFlagPageInProgress | kFlagPageSuppressed | kFlagPageSuppressed2)) return 1;
  // The first page of a document sends no page start; after page 1, the withheld start goes out as
  // page 2.
  if (device->flags & kFlagFirstPageOpened)
    device->job->sendPageStart(device->pageCount + 1, monitorPath(*device), writerOf(*device));
  ++device->pageCount;
  device->flags |= kFlagPageInProgress | kFlagFirstPageOpened;
  fillWhite(view);
  return 1;
}

PsBool DrvSendPage(PsSurfaceView* view) {
  PrinterDevice* device = deviceOf(view);
  if (!device) return 0;
  // Suppressed pages report success without rendering or sending anything.
  if (device->flags & (kFlagPageSuppressed | kFlagPageSuppressed2)) return 1;
  return renderSurfacePage(*device, view) ? 1 : 0;
}

PsBool DrvEndDoc(PsSurfaceView* view, uint32_t) {
  PrinterDevice* device = deviceOf(view);
  if (!device) return 0;
  device->job->sendDocumentEnd(monitorPath(*device), writerOf(*device));
  if (device->out.direct && !closeMonitorPort(device->out)) device->flags |= kFlagOutputFailed;
  logDocumentEnd(*device);
  // kFlagOutputFailed and kFlagPageSuppressed2 survive this clear, and the failure flag makes
  // later DrvStartPage calls return 0.
  device->flags &= ~(kFlagDocumentStarted | kFlagFirstPageOpened | kFlagPageSuppressed | kFlagContinuesAfterReset);
  // A job whose bytes did not all reach the printer has not printed.
  if (!(device->flags & kFlagOutputFailed)) return 1;
  EngSetLastError(platform::kErrorWriteFault);
  return 0;
}

}  // namespace tessel::driver

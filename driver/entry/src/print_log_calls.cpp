// The print log as the driver drives it.
#include "print_log_calls.h"

#include <new>
#include <vector>

#include "driver/printlog/label_image.h"
#include "driver/settings/paper_table.h"

namespace tessel::driver {
namespace {

// A null pointer gives an empty string.
std::u16string text(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

}  // namespace

void enablePrintLog(PrinterDevice& device, const PrinterStore& printer) noexcept {
  try {
    // The code page read here is used both for loading the settings and for the log itself.
    const unsigned cp = printer.locale().ansiCodePage;
    device.log.log.emplace(printlog::loadPrintLogSettings(printer.driverSubdirectory(), cp), cp);
  } catch (...) {
    device.log.log.reset();  // no log rather than no device
  }
}

std::optional<printlog::JobInfo> printLogJob(const PrinterDevice& device) noexcept {
  try {
    uint32_t needed = 0;
    // Same two-call pattern as DrvStartDoc: size first, then a buffer of 8-byte words; a size
    // below one PsJobInfo1 or a failed second call gives nothing.
    GetJobW(device.printer, device.jobId, 1, nullptr, 0, &needed);
    if (needed < sizeof(PsJobInfo1)) return std::nullopt;
    std::vector<std::uint64_t> buffer((needed + 7) / 8);
    if (!GetJobW(device.printer, device.jobId, 1, buffer.data(), static_cast<uint32_t>(buffer.size() * 8), &needed))
      return std::nullopt;
    const auto* info = reinterpret_cast<const PsJobInfo1*>(buffer.data());
    // The submission time read at the start of the document (and carried
    // over a device reset); the job's own when that was missed.
    const PsSystemTime& t = device.log.haveSubmitted ? device.log.submitted : info->submitted;
    return printlog::JobInfo{text(info->machineName), text(info->userName), text(info->printerName),
                             text(info->document),
                             printlog::localSubmissionTime(t.year, t.month, t.day, t.hour, t.minute, t.second),
                             device.jobId};
  } catch (...) {
    return std::nullopt;
  }
}

job::LabelSink printLogLabelSink(const PrinterDevice& device, const std::optional<printlog::JobInfo>& job, int pageNumber) {
  // An empty function tells the renderer not to capture labels.
  if (!device.log.log || !device.log.log->savesImages()) return {};
  const printlog::PrintLog* log = &*device.log.log;
  // Captures job by reference, so the caller must keep it alive through the page's rendering;
  // label k is saved as k + 1, so label 0 of a 4-label page is saved as 1 of 4.
  return [log, &job, pageNumber](int k, int labelsPerPage, std::span<const std::uint8_t> section) {
    log->saveLabelImage(job, {static_cast<std::uint32_t>(pageNumber), static_cast<std::uint32_t>(k + 1),
                              static_cast<std::uint32_t>(labelsPerPage), section,
                              printlog::countRasterEntries(section)});
  };
}

void logDocumentEnd(const PrinterDevice& device) noexcept {
  // Returns quietly when the log is off.
  if (!device.log.enabled()) return;
  try {
    const DriverDevMode& dm = device.job->devMode();
    const printlog::JobSummary summary{
        std::u16string(device.portName),
        printlog::mediaSizeName(device.job->settings().table.records, dm.dmPaperSize(), dm.unit()),
        device.byteTotal, static_cast<std::uint32_t>(device.pageCount),
        static_cast<std::uint32_t>(dm.dmCopies())};
    // The job information is read again here, at the end of the document; when it cannot be read,
    // the log is given nullopt for it.
    device.log.log->endDocument(printLogJob(device), summary);
  } catch (...) {
    // The log never affects printing.
  }
}

}  // namespace tessel::driver

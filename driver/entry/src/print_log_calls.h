// The driver's calls into its print log: the settings at device enable, one
// image per label while pages render, the job's line at the end of the
// document. None of them ever affects printing.
#pragma once

#include <optional>

#include "driver/settings/printer_store.h"
#include "printer_device.h"

namespace tessel::driver {

// Device enable: the log's settings from the defaults file of the driver
// subfolder, in the system's ANSI code page.
void enablePrintLog(PrinterDevice& device, const PrinterStore& printer) noexcept;

// The job's level-1 information for the log; nothing when it cannot be read.
std::optional<printlog::JobInfo> printLogJob(const PrinterDevice& device) noexcept;

// The label hook of page `pageNumber` when the log saves images, else none.
job::LabelSink printLogLabelSink(const PrinterDevice& device, const std::optional<printlog::JobInfo>& job, int pageNumber);

// Device end of document: the job's CSV line (and the cleanup of old days).
void logDocumentEnd(const PrinterDevice& device) noexcept;

}  // namespace tessel::driver

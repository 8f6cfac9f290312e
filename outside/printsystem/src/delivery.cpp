/*
 * Delivers a spooled job to a printer. It goes through a language monitor library when the
 * printer's spooler data names one, and straight to the port's device otherwise. Both paths read
 * the spool file in 64 KiB pieces and pass each piece to writeAll. writeAll retries until all
 * bytes are taken, failing on a write error or when no byte is accepted for the delivery timeout.
 * On failure the error text ends with the number of labels that got through.
 */
#include "delivery.h"

#include <chrono>

#include "contracts/port_monitor.h"
#include "job_stream.h"
#include "platform/device_lock.h"
#include "platform/files.h"
#include "platform/safe_names.h"
#include "platform/shared_library.h"

namespace tessel::printsystem {
namespace {

using Clock = std::chrono::steady_clock;
// Both the spool file read size and the largest single write.
constexpr std::size_t kChunk = 65536;
constexpr int kLockWaitMs = 10 * 60 * 1000;  // another job on the same printer

// For example 1 gives "; 1 label was printed" and 3 gives "; 3 labels were printed".
std::string labelsPrinted(std::uint32_t labels) {
  return "; " + std::to_string(labels) + (labels == 1 ? " label was" : " labels were") + " printed";
}

// Writes all bytes of a piece that starts at `offset` of a job of `total`
// bytes with `writeSome`, giving up when nothing moves for `timeoutMs`.
// writeSome returns the count taken, or -1 on failure.
template <typename WriteSome>
bool writeAll(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::uint64_t total, unsigned timeoutMs,
              WriteSome& writeSome, std::string* error, const std::string& where) {
  std::size_t done = 0;
  auto lastProgress = Clock::now();
  while (done < bytes.size()) {
    const std::size_t n = std::min(kChunk, bytes.size() - done);
    const std::int64_t taken = writeSome(bytes.subspan(done, n));
    // A negative count fails at once. The byte offset in the message is counted across the whole
    // job, not within this piece.
    if (taken < 0) {
      *error = "writing to " + where + " failed after " + std::to_string(offset + done) + " bytes";
      return false;
    }
    if (taken > 0) {
      done += static_cast<std::size_t>(taken);
      lastProgress = Clock::now();
    } else if (Clock::now() - lastProgress >= std::chrono::milliseconds(timeoutMs)) {
      *error = where + " accepted nothing for " + std::to_string(timeoutMs) + " ms after " +
               std::to_string(offset + done) + " of " + std::to_string(total) + " bytes";
      return false;
    }
  }
  return true;
}

// Sends the job's spool file with `writeSome`, one piece of it in memory at a
// time, however long the job.
template <typename WriteSome>
bool sendSpoolFile(const Job& job, unsigned timeoutMs, WriteSome writeSome, std::string* error,
                   const std::string& where) {
  std::error_code ec;
  const std::uint64_t total = std::filesystem::file_size(job.spoolFile, ec);
  bool written = true;
  const bool read = platform::readFileInPieces(
      job.spoolFile, kChunk,
      [&](std::span<const std::uint8_t> piece, std::uint64_t offset) {
        // total is only used for the message; when the file size cannot be read it shows as 0.
        written = writeAll(piece, offset, ec ? 0 : total, timeoutMs, writeSome, error, where);
        return written;
      },
      error);
  return read && written;
}

unsigned deliveryTimeout(const platform::SystemRoot& root, const platform::PrinterInfo& printer) {
  auto v = root.printerData(printer.name, kDeliveryTimeoutValue, kSpoolerDataKey);
  // Only a positive DWORD overrides the default; a string value or 0 falls back to it.
  return v && v->type == platform::TypedValue::Type::Dword && v->dword > 0 ? v->dword : kDefaultDeliveryTimeoutMs;
}

bool deliverRaw(const platform::SystemRoot& root, const platform::PrinterInfo& printer, const Job& job,
                unsigned timeoutMs, std::string* error) {
  auto devicePath = root.portDevice(printer.port);
  if (!devicePath) {
    *error = "port " + printer.port + " has no device in the port map";
    return false;
  }
  // The whole job holds the device, so that no other job's bytes come between.
  std::unique_ptr<platform::DeviceLock> lock;
  // The lock is taken before the device is opened and lives until return, so it covers the whole
  // send.
  if (platform::DeviceLock::acquire(*devicePath, kLockWaitMs, lock, error) != platform::DeviceLock::Status::Acquired)
    return false;
  auto device = platform::PortDevice::open(*devicePath, error);
  if (!device) return false;
  langmon::LabelCounter labels;
  const bool ok = sendSpoolFile(
      job, timeoutMs,
      [&](std::span<const std::uint8_t> b) -> std::int64_t {
        const auto n = device->write(b, 50);
        // Only the bytes the device actually took are counted, so the label count matches what
        // reached the printer.
        if (n > 0) labels.take(b.first(static_cast<std::size_t>(n)));
        return n;
      },
      error, "port " + printer.port + " (" + devicePath->string() + ")");
  if (!ok) *error += labelsPrinted(labels.labels());
  return ok;
}

bool deliverThroughMonitor(const platform::SystemRoot& root, const platform::PrinterInfo& printer, const Job& job,
                           const std::string& monitorName, unsigned timeoutMs, std::string* error) {
  // A plain file name of the driver's subfolder: nothing that could lead elsewhere.
  if (!platform::isPlainFileName(monitorName)) {
    *error = "language monitor name is not a file name: " + monitorName;
    return false;
  }
  auto library = platform::SharedLibrary::load(root.driverSubdirectory() / monitorName, error);
  if (!library) return false;
  auto init = library->function<PsFnInitializePrintMonitor>("InitializePrintMonitor");
  // A missing InitializePrintMonitor export leaves monitor null, which gives the same error as
  // missing port functions.
  PsMonitor* monitor = init ? init(u"Spooler") : nullptr;
  if (!monitor || !monitor->openPort || !monitor->writePort || !monitor->closePort) {
    *error = "language monitor " + monitorName + " offers no port functions";
    return false;
  }
  void* port = nullptr;
  const std::u16string portName = u16(printer.port), printerName = u16(printer.name), doc = u16(job.document);
  if (!monitor->openPort(portName.c_str(), &port) || !port) {
    *error = "language monitor " + monitorName + " cannot open port " + printer.port;
    return false;
  }
  PsDocInfo1 info{doc.c_str(), nullptr, u"RAW"};
  // startDocPort is optional; when it is absent the document counts as started.
  bool ok = !monitor->startDocPort || monitor->startDocPort(port, printerName.c_str(), job.id, 1, &info);
  if (!ok) *error = "language monitor " + monitorName + " cannot start the document on port " + printer.port;
  if (ok) {
    ok = sendSpoolFile(
        job, timeoutMs,
        [&](std::span<const std::uint8_t> b) -> std::int64_t {
          uint32_t written = 0;
          // A failed writePort returns 0, not -1, so it counts as no progress and is retried until
          // the timeout.
          if (!monitor->writePort(port, b.data(), static_cast<uint32_t>(b.size()), &written)) return 0;
          return written;
        },
        error, "port " + printer.port + " through " + monitorName);
    // endDocPort runs even after a failed send, but its failure replaces the error text only when
    // the send itself succeeded.
    if (monitor->endDocPort && !monitor->endDocPort(port) && ok) {
      *error = "language monitor " + monitorName + " could not finish the job on port " + printer.port;
      ok = false;
    }
    using LabelsSent = uint32_t (*)(void*);
    if (!ok)
      if (auto labelsSent = library->function<LabelsSent>("TesselMonitorLabelsSent")) *error += labelsPrinted(labelsSent(port));
  }
  // The port is closed on every path once it has been opened, including a failed start of the
  // document.
  monitor->closePort(port);
  return ok;
}

}  // namespace

bool deliverJob(const platform::SystemRoot& root, const platform::PrinterInfo& printer, const Job& job,
                std::string* error) {
  const unsigned timeoutMs = deliveryTimeout(root, printer);
  auto monitor = root.printerData(printer.name, kLanguageMonitorValue, kSpoolerDataKey);
  // The monitor path is taken only for a non-empty string value; any other type or an empty name
  // sends raw to the port.
  if (monitor && monitor->type == platform::TypedValue::Type::String && !monitor->text.empty())
    return deliverThroughMonitor(root, printer, job, monitor->text, timeoutMs, error);
  return deliverRaw(root, printer, job, timeoutMs, error);
}

}  // namespace tessel::printsystem

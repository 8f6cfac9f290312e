/*
 * Carries a job's bytes either through the spooler's WritePrinter or through the language
 * monitor's port functions. On the direct path, openMonitorPort runs first, then writeOutput any
 * number of times, then closeMonitorPort. If the port cannot be opened or the document cannot be
 * started, the channel switches to the spooler for good. The channel's failed flag sticks: after
 * the first failure every write and the close return false.
 */
#include "driver/output/output_channel.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

namespace tessel::driver {

// For example, printer "P" and device "D" are joined after the prefix as P,D.
std::u16string monitorPortString(std::u16string_view printerName, std::u16string_view deviceName) {
  // "HVSPL,%s,%s", put together without a format string.
  std::u16string s = PS_MONITOR_PORT_PREFIX;
  s.append(printerName);
  s.push_back(u',');
  s.append(deviceName);
  return s;
}

void openMonitorPort(OutputChannel& out, const std::u16string& printerName, const std::u16string& deviceName,
                     const std::u16string& docName, std::uint32_t jobId, bool distributedPrinting) {
  // On the spooler path there is no port to open.
  if (!out.direct) return;
  const PsMonitor* m = out.monitor;
  void* port = nullptr;
  bool ok = false;
  if (m && m->openPortEx && !printerName.empty()) {
    const std::u16string portString = monitorPortString(printerName, deviceName);
    // Success needs both a true return and a non-null port handle.
    ok = m->openPortEx(portString.c_str(), printerName.c_str(), &port, nullptr) && port;
    if (ok && m->startDocPort) {
      PsDocInfo1 doc{docName.c_str(), distributedPrinting ? u"Distribution" : nullptr, nullptr};
      // The document only counts as started if the port record now holds a job record, because
      // closeMonitorPort writes the printer handle into that record.
      ok = m->startDocPort(port, printerName.c_str(), jobId, 1, &doc) &&
           static_cast<PsMonitorPortRecord*>(port)->job != nullptr;
    }
  }
  if (ok) {
    out.monitorPort = port;
    return;
  }
  // Closes any port that was opened before a later step failed. m is non-null whenever port is
  // set.
  if (port && m->closePort) m->closePort(port);
  out.monitorPort = nullptr;
  out.direct = false;  // the spooler carries the job from here on
}

bool writeOutput(OutputChannel& out, std::span<const std::uint8_t> bytes) {
  // Once a write has failed, no more bytes go out.
  if (out.failed) return false;
  if (bytes.empty()) return true;
  std::size_t done = 0;
  if (!out.direct) {
    uint32_t written = 0;
    // The spooler gets a single call; a short write leaves done below the size, so it counts as a
    // failure.
    if (WritePrinter(out.printer, bytes.data(), static_cast<uint32_t>(bytes.size()), &written)) done = written;
  } else if (out.monitor && out.monitor->writePort && out.monitorPort) {
    // "Print TimeOut" counts from the last write the port took, so that a
    // slow printer that keeps taking bytes is not given up on.
    using Clock = std::chrono::steady_clock;
    auto lastProgress = Clock::now();
    const auto limit = std::chrono::milliseconds(out.timeoutMs);
    while (done < bytes.size()) {
      uint32_t written = 0;
      // The port call takes a 32-bit count, so a larger span is sent in pieces.
      const auto remaining = static_cast<uint32_t>(std::min<std::size_t>(bytes.size() - done, UINT32_MAX));
      if (out.monitor->writePort(out.monitorPort, bytes.data() + done, remaining, &written) && written > 0) {
        // Limits the count to what was offered, in case the monitor reports taking more.
        done += std::min<std::size_t>(written, remaining);
        lastProgress = Clock::now();
      } else if (Clock::now() - lastProgress >= limit) {
        break;
      } else {
        // Waits 1 ms between retries so the loop does not spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }
  // Bytes that did go out are counted even when the write then fails.
  out.bytesWritten += done;
  if (done == bytes.size()) return true;
  out.failed = true;
  return false;
}

bool closeMonitorPort(OutputChannel& out) {
  const PsMonitor* m = out.monitor;
  // With no port open, only the earlier failure state is reported.
  if (!out.monitorPort || !m) return !out.failed;
  auto* record = static_cast<PsMonitorPortRecord*>(out.monitorPort);
  if (record->job && m->endDocPort) {
    // The job record gets the printer handle before the monitor ends the document.
    record->job->printer = out.printer;
    // The monitor sends what it still holds here: a printer that stopped
    // taking bytes fails the job now.
    if (!m->endDocPort(out.monitorPort)) out.failed = true;
  }
  // The port is closed and cleared whether or not ending the document succeeded.
  if (m->closePort) m->closePort(out.monitorPort);
  out.monitorPort = nullptr;
  return !out.failed;
}

}  // namespace tessel::driver

// Where a device's bytes go: the spooler's job (WritePrinter) or the
// language monitor's port (direct path), with the write time-out of the
// direct path and the output-failed state that ends a job's output.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "contracts/port_monitor.h"
#include "contracts/print_system.h"

namespace tessel::driver {

struct OutputChannel {
  PsHandle printer = nullptr;
  const PsMonitor* monitor = nullptr;  // the process-wide table, when the monitor is loaded
  void* monitorPort = nullptr;
  bool direct = false;
  std::uint32_t timeoutMs = 120;       // "Print TimeOut"
  bool failed = false;
  std::uint64_t bytesWritten = 0;
};

// The port string of the direct path: "HVSPL," printer "," device name.
std::u16string monitorPortString(std::u16string_view printerName, std::u16string_view deviceName);

// Opens the monitor port and starts the document (direct path). On failure
// the port is closed again and the channel uses the spooler from then on.
void openMonitorPort(OutputChannel& out, const std::u16string& printerName, const std::u16string& deviceName,
                     const std::u16string& docName, std::uint32_t jobId, bool distributedPrinting);

// Writes all bytes; false (and the channel failed) when the job's write fails
// or, on the direct path, the port has taken nothing for "Print TimeOut".
// After a failure nothing is written any more.
bool writeOutput(OutputChannel& out, std::span<const std::uint8_t> bytes);

// Ends the document on the monitor port and closes it (direct path). False
// (and the channel failed) when the output failed, including the monitor
// not getting the rest of the job to the printer.
bool closeMonitorPort(OutputChannel& out);

}  // namespace tessel::driver

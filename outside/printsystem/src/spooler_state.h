// The spooler's printers, jobs and engine devices.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/file_time.h"
#include "platform/port_device.h"
#include "platform/system_root.h"
#include "printsystem/print_system.h"

namespace tessel::printsystem {

struct Job {
  std::uint32_t id = 0;
  std::string printer;      // UTF-8
  std::string document;     // UTF-8
  std::string machine, user;
  platform::FileTime submitted = 0;  // UTC
  std::filesystem::path spoolFile;
  std::unique_ptr<platform::PortDevice> spool;
  std::uint64_t bytes = 0;
  std::uint32_t status = 0;
  bool cancelled = false;
};

// Every spooler structure is guarded by this one lock.
std::mutex& spoolerLock();
std::shared_ptr<Job> findJob(std::uint32_t id);  // under spoolerLock

std::u16string u16(const std::string& utf8);
std::string u8(const char16_t* text);

// Sets the thread's last error and returns FALSE.
PsBool fail(std::uint32_t error);

}  // namespace tessel::printsystem

struct PsPrinter {
  tessel::platform::PrinterInfo info;
  std::uint32_t jobId = 0;            // the job this handle started
  std::string lastDeliveryError;
};

struct PsEngineDevice {
  PsHandle printer = nullptr;
  PsDhpdev dhpdev = nullptr;
};

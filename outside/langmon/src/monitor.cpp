// The language monitor QMV73l: port functions over the devices of the port
// map. The spooler opens a port by its name; the graphics driver, after
// loading the monitor itself with the direct-load marker, opens it with the
// port string "HVSPL,<printer>,<device name>" and writes while it renders.
// Both feed the job through a JobStream, which makes the copies. A started
// document holds the device's lock until it ends, so that two jobs never
// mix their bytes on one printer.
#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "job_stream.h"
#include "contracts/port_monitor.h"
#include "printsystem/print_system.h"
#include "platform/code_page.h"
#include "platform/export_guard.h"
#include "platform/device_lock.h"
#include "platform/port_device.h"

namespace {

using tessel::langmon::JobStream;
using tessel::langmon::LabelCounter;
using tessel::platform::DeviceLock;
using tessel::platform::PortDevice;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kPortSignature = 0x4C4D5054;  // "TPML"
constexpr std::size_t kHighWater = 256 * 1024;         // queued bytes before writes are refused
constexpr int kWriteWaitMs = 20;
constexpr int kEndDocTimeoutMs = 5000;                 // no progress of the device at the end of a job
constexpr int kLockWaitMs = 10 * 60 * 1000;            // another job on the same printer

std::atomic<std::uint32_t> g_initializeCount{0};
std::atomic<std::uint32_t> g_directLoads{0};

struct Port {
  PsMonitorPortRecord record{};
  PsMonitorJobRecord jobRecord{};
  std::string device;
  std::unique_ptr<DeviceLock> lock;
  std::unique_ptr<PortDevice> out;
  JobStream stream;
  std::vector<std::uint8_t> queue;
  std::size_t sent = 0;
  LabelCounter labels;  // labels the device has taken
  bool failed = false;
};

Port* portOf(void* handle) {
  auto* record = static_cast<PsMonitorPortRecord*>(handle);
  if (!record || record->signature != kPortSignature) return nullptr;
  return static_cast<Port*>(record->owner);
}

// Sends queued bytes, then tops the queue up with owed copies. Returns the
// count the device took (waiting at most `waitMs` for it), -1 when it failed.
std::int64_t flush(Port& p, int waitMs) {
  std::int64_t moved = 0;
  while (p.sent < p.queue.size()) {
    const auto n = p.out->write({p.queue.data() + p.sent, p.queue.size() - p.sent}, waitMs);
    if (n < 0) {
      p.failed = true;
      return -1;
    }
    if (n == 0) break;
    p.labels.take({p.queue.data() + p.sent, static_cast<std::size_t>(n)});
    p.sent += static_cast<std::size_t>(n);
    moved += n;
    waitMs = 0;
  }
  if (p.sent == p.queue.size()) {
    p.queue.clear();
    p.sent = 0;
  } else if (p.sent >= kHighWater) {
    p.queue.erase(p.queue.begin(), p.queue.begin() + static_cast<long>(p.sent));
    p.sent = 0;
  }
  if (p.stream.owing() || !p.stream.done()) p.stream.pump(p.queue, p.sent + kHighWater);
  return moved;
}

std::size_t pending(const Port& p) { return p.queue.size() - p.sent; }

std::string deviceOfPort(const std::string& portName) {
  uint32_t needed = 0;
  PsGetPortDeviceUtf8(portName.c_str(), nullptr, 0, &needed);
  if (needed == 0) return {};
  std::string buffer(needed, '\0');
  if (!PsGetPortDeviceUtf8(portName.c_str(), buffer.data(), needed, &needed)) return {};
  buffer.resize(buffer.find('\0'));
  return buffer;
}

PsBool openDevice(const std::string& device, void** handle) {
  if (!handle || device.empty()) return 0;
  auto* p = new (std::nothrow) Port;
  if (!p) return 0;
  p->record.signature = kPortSignature;
  p->record.owner = p;
  p->device = device;
  *handle = &p->record;
  return 1;
}

PsBool openPort(const char16_t* portName, void** handle) try {
  if (!portName) return 0;
  return openDevice(deviceOfPort(tessel::platform::utf16ToUtf8(portName)), handle);
} catch (...) {
  return 0;
}

// The direct path: the port string names the printer; its port is looked up
// from the printer name the driver passes alongside (a printer name may hold
// commas, so the string itself is not split).
PsBool openPortEx(const char16_t* portString, const char16_t* printerName, void** handle, void*) try {
  if (!portString || !printerName || !handle) return 0;
  const std::u16string_view s(portString), prefix(PS_MONITOR_PORT_PREFIX);
  if (s.substr(0, prefix.size()) != prefix) return 0;
  PsHandle printer = nullptr;
  if (!OpenPrinterW(printerName, &printer, nullptr)) return 0;
  uint32_t needed = 0;
  GetPrinterW(printer, 5, nullptr, 0, &needed);
  std::vector<std::uint64_t> buffer((needed + 7) / 8 + 1);
  std::string port;
  if (needed && GetPrinterW(printer, 5, buffer.data(), static_cast<uint32_t>(buffer.size() * 8), &needed)) {
    const auto* info = reinterpret_cast<const PsPrinterInfo5*>(buffer.data());
    if (info->portName) port = tessel::platform::utf16ToUtf8(info->portName);
  }
  ClosePrinter(printer);
  return port.empty() ? 0 : openDevice(deviceOfPort(port), handle);
} catch (...) {
  return 0;
}

PsBool startDocPort(void* handle, const char16_t*, uint32_t jobId, uint32_t, const void*) try {
  Port* p = portOf(handle);
  if (!p || p->record.job) return 0;
  if (DeviceLock::acquire(p->device, kLockWaitMs, p->lock) != DeviceLock::Status::Acquired) return 0;
  p->out = PortDevice::open(p->device);
  if (!p->out) {
    p->lock.reset();
    return 0;
  }
  p->stream = JobStream{};
  p->queue.clear();
  p->sent = 0;
  p->labels = LabelCounter{};
  p->failed = false;
  p->jobRecord = PsMonitorJobRecord{};
  p->jobRecord.jobId = jobId;
  p->record.job = &p->jobRecord;
  return 1;
} catch (...) {
  return 0;
}

// Takes as many bytes as the queue has room for once the owed copies are
// queued, waiting while the device makes progress; takes nothing (and the
// caller tries again) only when the device took nothing for a while. So a
// caller counts its time-out from the device's last progress.
PsBool writePort(void* handle, const void* data, uint32_t count, uint32_t* written) {
  if (written) *written = 0;
  Port* p = portOf(handle);
  if (!p || !p->record.job || !written || (!data && count)) return 0;
  try {
    for (;;) {
      const std::int64_t moved = flush(*p, kWriteWaitMs);
      if (moved < 0) return 0;
      if (!p->stream.owing() && pending(*p) < kHighWater) {
        const auto take = static_cast<uint32_t>(std::min<std::size_t>(count, kHighWater - pending(*p)));
        p->stream.feed({static_cast<const std::uint8_t*>(data), take}, p->queue, p->sent + kHighWater);
        *written = take;
        return flush(*p, 0) < 0 ? 0 : 1;
      }
      if (moved == 0) return 1;
    }
  } catch (...) {
    p->failed = true;
    return 0;
  }
}

PsBool readPort(void*, void*, uint32_t, uint32_t* read) {
  if (read) *read = 0;
  return 0;
}

// Ends the job: everything owed goes out while the device makes progress.
PsBool endDocPort(void* handle) {
  Port* p = portOf(handle);
  if (!p || !p->record.job) return 0;
  bool ok = !p->failed;
  try {
    if (ok) p->stream.finish(p->queue, p->sent + kHighWater);
    auto last = Clock::now();
    while (ok && (pending(*p) > 0 || !p->stream.done())) {
      const std::int64_t moved = flush(*p, kWriteWaitMs);
      if (moved < 0)
        ok = false;
      else if (moved > 0)
        last = Clock::now();
      else if (Clock::now() - last > std::chrono::milliseconds(kEndDocTimeoutMs))
        ok = false;
    }
  } catch (...) {
    ok = false;
  }
  p->failed = !ok;
  p->out.reset();
  p->lock.reset();
  p->queue = {};
  p->stream = JobStream{};
  p->record.job = nullptr;
  return ok ? 1 : 0;
}

PsBool closePort(void* handle) {
  Port* p = portOf(handle);
  if (!p) return 0;
  p->record.signature = 0;
  delete p;
  return 1;
}

PsMonitor g_monitor = [] {
  PsMonitor m{};
  m.size = sizeof(PsMonitor);
  // Each port function runs under the export guard.
  using tessel::platform::Guarded;
  m.openPort = Guarded<&openPort>::call;
  m.openPortEx = Guarded<&openPortEx>::call;
  m.startDocPort = Guarded<&startDocPort>::call;
  m.writePort = Guarded<&writePort>::call;
  m.readPort = Guarded<&readPort>::call;
  m.endDocPort = Guarded<&endDocPort>::call;
  m.closePort = Guarded<&closePort>::call;
  return m;
}();

}  // namespace

extern "C" {

PS_API PsMonitor* InitializePrintMonitor(const char16_t* registryRoot) {
  if (!registryRoot) return nullptr;
  ++g_initializeCount;
  if (std::u16string_view(registryRoot) == PS_MONITOR_DIRECT_MARKER) ++g_directLoads;
  return &g_monitor;
}

// For tests: how often the monitor was initialised, and by the driver.
PS_API uint32_t TesselMonitorInitializeCount(void) { return g_initializeCount; }
PS_API uint32_t TesselMonitorDirectLoadCount(void) { return g_directLoads; }

// The labels of the port's last or current job that the device took: what a
// failed job tells its user.
PS_API uint32_t TesselMonitorLabelsSent(void* handle) {
  Port* p = portOf(handle);
  return p ? p->labels.labels() : 0;
}

}  // extern "C"

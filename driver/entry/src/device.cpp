// Devices: the arena, DrvEnablePDEV, DrvCompletePDEV, DrvDisablePDEV,
// DrvResetPDEV, and the hooks that answer without output.
#include <cstring>
#include <new>
#include <vector>

#include "contracts/spooler_query.h"
#include "common/byte_writer.h"
#include "device_info.h"
#include "draw_escape.h"
#include "driver/output/path_decision.h"
#include "driver_state.h"
#include "hooks.h"
#include "platform/code_page.h"
#include "platform/last_error.h"
#include "print_log_calls.h"
#include "print_system_store.h"
#include "printer_device.h"

namespace tessel::driver {
namespace {

using contracts::queryBuffer;

// The private arena of one device: the record and its buffers.
struct DeviceArena {
  // Each allocation of the device, the record itself included, comes from this pool, so deleting
  // the arena frees them all at once.
  std::pmr::unsynchronized_pool_resource pool;
};

// Sets invalid parameter as the last error and returns false.
PsBool invalid() {
  EngSetLastError(platform::kErrorInvalidParameter);
  return 0;
}

// A null string becomes an empty one.
std::u16string text(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

// Makes two calls: the first, with no buffer, must answer more data along with the size needed,
// and the second reads that many bytes. Any other result gives nullopt.
std::optional<std::vector<std::uint8_t>> printerDataBytes(PsHandle printer, const char16_t* value) {
  uint32_t type = 0, needed = 0;
  if (GetPrinterDataW(printer, value, &type, nullptr, 0, &needed) != PS_ERROR_MORE_DATA) return std::nullopt;
  std::vector<std::uint8_t> data(needed);
  if (GetPrinterDataW(printer, value, &type, data.data(), needed, &needed) != 0) return std::nullopt;
  return data;
}

}  // namespace

// The record is placed in its own arena's pool and keeps pointers to both the pool and the arena,
// so destroyDevice can find the arena from the record alone. A bad_alloc from the pool or the
// constructor frees the arena and returns null.
PrinterDevice* createDevice() {
  auto* arena = new (std::nothrow) DeviceArena;
  if (!arena) return nullptr;
  try {
    void* memory = arena->pool.allocate(sizeof(PrinterDevice), alignof(PrinterDevice));
    auto* device = new (memory) PrinterDevice(&arena->pool);
    device->arena = &arena->pool;
    device->arenaOwner = arena;
    return device;
  } catch (const std::bad_alloc&) {
    delete arena;
    return nullptr;
  }
}

// The destructor is called by hand because the record was built with placement new. Its memory is
// released with the pool, not on its own.
void destroyDevice(PrinterDevice* device) {
  if (!device) return;
  auto* arena = static_cast<DeviceArena*>(device->arenaOwner);
  device->~PrinterDevice();
  // Releasing the arena frees the record and every buffer still in it.
  delete arena;
}

// A handle is accepted only when both signature fields match. A null or foreign handle sets
// invalid parameter and returns null.
PrinterDevice* deviceOf(PsDhpdev handle) {
  auto* device = static_cast<PrinterDevice*>(handle);
  if (!device || device->signature != kDeviceSignature || device->signatureEnd != kDeviceSignature) {
    EngSetLastError(platform::kErrorInvalidParameter);
    return nullptr;
  }
  return device;
}

// A null view goes through the null-handle check so that the same error is set.
PrinterDevice* deviceOf(const PsSurfaceView* view) { return view ? deviceOf(view->dhpdev) : deviceOf(PsDhpdev{}); }

// A failed write marks both the device and its surface as failed and sets write fault as the last
// error.
bool writeDevice(PrinterDevice& device, std::span<const std::uint8_t> bytes) {
  if (writeOutput(device.out, bytes)) return true;
  device.flags |= kFlagOutputFailed;
  device.surfaceFlags |= kSurfaceWriteFailed;
  EngSetLastError(platform::kErrorWriteFault);
  return false;
}

PsDhpdev DrvEnablePDEV(const void* devMode, const char16_t*, uint32_t patternCount, PsHsurf* patterns,
                       uint32_t capsSize, PsGdiInfo* caps, uint32_t devInfoSize, PsDevInfo* devInfo, PsHdev,
                       const char16_t*, PsHandle printer) {
  PrinterDevice* device = createDevice();
  if (!device) {
    EngSetLastError(platform::kErrorNotEnoughMemory);
    return nullptr;
  }
  // Every failure after the device exists goes through here. The palette, once made, is deleted
  // before the device is destroyed, and the error is set last.
  auto failure = [&](std::uint32_t error) -> PsDhpdev {
    if (device->palette) EngDeletePalette(device->palette);
    destroyDevice(device);
    EngSetLastError(error);
    return nullptr;
  };
  if (!printer) return failure(platform::kErrorInvalidParameter);

  // The driver information names the driver library, which each device holds.
  const auto driverInfo = queryBuffer([&](void* b, uint32_t s, uint32_t* n) {
    return GetPrinterDriverW(printer, nullptr, PS_DRIVER_INFO_2, b, s, n);
  });
  if (driverInfo.empty()) return failure(platform::kErrorInvalidParameter);
  const auto* info2 = reinterpret_cast<const PsDriverInfo2*>(driverInfo.data());
  // Each device holds its own load of the driver library, named by the driver path in driver info
  // 2, and releases it at disable.
  device->self = platform::SharedLibrary::load(platform::utf16ToUtf8(text(info2->driverPath)));
  if (!device->self) return failure(platform::kErrorModNotFound);

  const auto printerInfo = queryBuffer([&](void* b, uint32_t s, uint32_t* n) { return GetPrinterW(printer, PS_PRINTER_INFO_5, b, s, n); });
  if (printerInfo.empty()) return failure(platform::kErrorInvalidParameter);
  const auto* info5 = reinterpret_cast<const PsPrinterInfo5*>(printerInfo.data());
  device->printerName = text(info5->printerName);
  device->portName = text(info5->portName);

  // The incoming device mode declares its own size.
  std::optional<std::span<const std::uint8_t>> incoming;
  if (devMode) {
    const auto* bytes = static_cast<const std::uint8_t*>(devMode);
    const std::span<const std::uint8_t> head(bytes, kDmSizeFieldsEnd);
    // The size is dmSize plus dmDriverExtra, read from the head alone, so the span covers both the
    // public and the private part. A mode with dmSize 156 and 40 extra bytes gives a 196-byte
    // span.
    const std::size_t size = tessel::loadU16(head, kDmSizeOffset) + std::size_t{tessel::loadU16(head, kDmDriverExtraOffset)};
    incoming = std::span(bytes, size);
  }
  {
    // The paper-table and user-paper locks are held together across the open; std::scoped_lock
    // takes several mutexes without deadlocking against another locking order.
    std::scoped_lock lock(driverLock(kLockPaperTable), driverLock(kLockUserPapers));
    std::string error;
    device->job = job::JobPath::open(PrintSystemStore(printer), incoming, &error);
  }
  if (!device->job) return failure(platform::kErrorInvalidParameter);

  const DriverDevMode& dm = device->job->devMode();
  device->printer = printer;
  device->out.printer = printer;
  device->out.monitor = monitorTable();
  // Output writes use the print timeout from the job's settings.
  device->out.timeoutMs = device->job->settings().printTimeout;
  // An empty port name is passed on as no port at all.
  const std::optional<std::u16string_view> port =
      device->portName.empty() ? std::nullopt : std::optional<std::u16string_view>(device->portName);
  device->job->setPort(port);
  device->logicalResolution = logicalResolution(dm);
  device->copies = dm.dmCopies();

  const DeviceGeometry geometry = device->job->geometry();
  // Geometry with a zero or negative resolution refuses the device.
  if (geometry.horizontalResolution <= 0 || geometry.verticalResolution <= 0)
    return failure(platform::kErrorInvalidParameter);
  // Caps are filled only when the caller's buffer is large enough. The halftone bytes from the
  // CurDevHTInfo printer data are passed along when they could be read.
  if (caps && capsSize >= sizeof(PsGdiInfo)) {
    const auto halftone = printerDataBytes(printer, u"CurDevHTInfo");
    fillGdiInfo(dm, geometry,
                halftone ? std::optional<std::span<const std::uint8_t>>(*halftone) : std::nullopt, *caps);
  }
  device->palette = createGreyPalette();
  if (!device->palette) return failure(platform::kErrorNotEnoughMemory);
  if (devInfo && devInfoSize >= sizeof(PsDevInfo)) fillDevInfo(dm, device->palette, *devInfo);

  // Each pattern slot the caller offers is set to null.
  for (uint32_t i = 0; patterns && i < patternCount; ++i) patterns[i] = nullptr;
  PrintSystemPathQueries queries(printer);
  // Whether output takes the direct path depends on four things: a monitor table being present,
  // the port, bidirectional mode, and distributed printing being exactly 1.
  device->out.direct = decideDirectPath(
      {monitorTable() != nullptr, port ? std::optional<std::u16string>(*port) : std::nullopt,
       dm.bidirectional() != 0, dm.distributedPrinting() == 1},
      queries);
  enablePrintLog(*device, PrintSystemStore(printer));
  device->byteTotal = 0;
  return device;
}

void DrvCompletePDEV(PsDhpdev dhpdev, PsHdev hdev) {
  // Only records the engine's device handle. A bad handle leaves the last error that deviceOf set.
  if (PrinterDevice* device = deviceOf(dhpdev)) device->engineDevice = hdev;
}

void DrvDisablePDEV(PsDhpdev dhpdev) {
  PrinterDevice* device = deviceOf(dhpdev);
  if (!device) return;
  // A job that never reached its end still leaves the monitor port closed.
  closeMonitorPort(device->out);
  // The surface is disabled before the palette is deleted and the driver library is released.
  if (device->surface) DrvDisableSurface(dhpdev);
  if (device->palette) EngDeletePalette(device->palette);
  device->palette = nullptr;
  device->self.reset();
  { std::lock_guard lock(driverLock(kLockSharedEntries)); }  // this driver keeps no shared entries
  destroyDevice(device);
}

PsBool DrvResetPDEV(PsDhpdev oldHandle, PsDhpdev newHandle) {
  PrinterDevice* from = deviceOf(oldHandle);
  PrinterDevice* to = deviceOf(newHandle);
  if (!from || !to) return 0;
  // State is carried only while a document is open. Otherwise the new device starts fresh, and the
  // call still returns success.
  if (from->flags & kFlagDocumentStarted) {
    constexpr std::uint32_t kCarried = kFlagDocumentStarted | kFlagCarried100 | kFlagFirstPageOpened |
                                       kFlagPageSuppressed | kFlagPageSuppressed2 | kFlagCarried1000000;
    // The new device is marked as continuing after a reset and takes only the carried subset of
    // the old flags.
    to->flags |= kFlagContinuesAfterReset | (from->flags & kCarried);
    to->pageCount = from->pageCount;
    to->jobId = from->jobId;
    to->documentName = from->documentName;
    // The open monitor port moves to the new device, and with it the path
    // the job is on; the old device must not close it at its disable.
    to->out.monitorPort = from->out.monitorPort;
    // The direct path carries over only together with an open monitor port.
    to->out.direct = from->out.direct && from->out.monitorPort != nullptr;
    from->out.monitorPort = nullptr;
    to->log = from->log;
    to->byteTotal = from->byteTotal;
  }
  return 1;
}

uint32_t DrvEscape(PsSurfaceView* view, uint32_t, uint32_t, const void*, uint32_t, void*) {
  // Only validates the handle, which sets the last error when the handle is bad; the answer is 0
  // in every case.
  deviceOf(view);
  return 0;
}

uint32_t DrvDrawEscape(PsSurfaceView* view, uint32_t escape, const void*, const PsRect*, uint32_t inSize,
                       const void* in) {
  if (!deviceOf(view)) return 0;
  // A null input is viewed as empty, whatever size is claimed.
  const std::span<const std::uint8_t> input(static_cast<const std::uint8_t*>(in), in ? inSize : 0);
  switch (answerDrawEscape(escape, input)) {
    case EscapeAnswer::Yes: return 1;
    case EscapeAnswer::No: return 0;
    // Malformed input sets invalid parameter as the last error.
    case EscapeAnswer::InvalidInput: invalid(); return 0;
  }
  return 0;
}

intptr_t DrvQueryFont(PsDhpdev dhpdev, uintptr_t, uint32_t, uintptr_t*) {
  // The handle is checked only for its last-error effect; the answer is 0 in every case.
  deviceOf(dhpdev);
  return 0;
}

}  // namespace tessel::driver

// The driver's three exports and its hook table.
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "driver_state.h"
#include "hooks.h"
#include "platform/code_page.h"
#include "platform/export_guard.h"
#include "platform/last_error.h"
#include "platform/shared_library.h"
#include "contracts/print_system.h"

namespace tessel::driver {
namespace {

// Reached by number 1 to 6 through driverLock, which maps number n to index n - 1.
std::array<std::mutex, 6> g_locks;
// Number of enables holding the monitor; guarded by lock kLockMonitor together with
// g_monitorLibrary and g_monitor.
int g_monitorUses = 0;
std::unique_ptr<platform::SharedLibrary> g_monitorLibrary;
const PsMonitor* g_monitor = nullptr;

constexpr const char* kMonitorFile = "3/QMV73l.dll";
constexpr uint32_t kQueryUserModeDriver = 1;  // DrvQueryDriverInfo: is this a user-mode driver

// Every hook runs under the export guard: a failure inside returns the
// hook's zero (null, FALSE) with the engine's last error set.
template <auto Fn>
void* hook() {
  // Each instantiation gives the address of the guarded wrapper around Fn, not of Fn itself.
  return reinterpret_cast<void*>(&platform::Guarded<Fn, &EngSetLastError>::call);
}

PsDrvFn g_hooks[] = {
    {PS_INDEX_DrvEnablePDEV, hook<&DrvEnablePDEV>()},
    {PS_INDEX_DrvCompletePDEV, hook<&DrvCompletePDEV>()},
    {PS_INDEX_DrvDisablePDEV, hook<&DrvDisablePDEV>()},
    {PS_INDEX_DrvEnableSurface, hook<&DrvEnableSurface>()},
    {PS_INDEX_DrvDisableSurface, hook<&DrvDisableSurface>()},
    {PS_INDEX_DrvResetPDEV, hook<&DrvResetPDEV>()},
    {PS_INDEX_DrvDisableDriver, hook<&DrvDisableDriver>()},
    {PS_INDEX_DrvEscape, hook<&DrvEscape>()},
    {PS_INDEX_DrvDrawEscape, hook<&DrvDrawEscape>()},
    {PS_INDEX_DrvQueryFont, hook<&DrvQueryFont>()},
    {PS_INDEX_DrvSendPage, hook<&DrvSendPage>()},
    {PS_INDEX_DrvStartPage, hook<&DrvStartPage>()},
    {PS_INDEX_DrvEndDoc, hook<&DrvEndDoc>()},
    {PS_INDEX_DrvStartDoc, hook<&DrvStartDoc>()},
    {PS_INDEX_DrvStartBanding, hook<&DrvStartBanding>()},
    {PS_INDEX_DrvNextBand, hook<&DrvNextBand>()},
};
// Keeps the table in step with the count that DrvEnableDriver reports to the engine.
static_assert(std::size(g_hooks) == 16);

std::optional<std::string> driverDirectory() {
  uint32_t needed = 0;
  // The first call only asks for the size in bytes; below 2 there is no room for even one UTF-16
  // unit.
  GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed);
  if (needed < 2) return std::nullopt;
  std::u16string dir(needed / 2, u'\0');
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, dir.data(), needed, &needed)) return std::nullopt;
  // Cuts the string at its first NUL, dropping the terminator and any unused tail; for example, 40
  // bytes give 20 units, the last of them the NUL.
  dir.resize(std::u16string_view(dir.c_str()).size());
  return platform::utf16ToUtf8(dir);
}

// Loads the monitor and asks it for its port functions; releases it again
// when anything is missing.
void loadMonitor() {
  auto dir = driverDirectory();
  if (!dir) return;
  auto library = platform::SharedLibrary::load(std::filesystem::path(*dir) / kMonitorFile);
  if (!library) return;
  auto init = library->function<PsFnInitializePrintMonitor>("InitializePrintMonitor");
  const PsMonitor* table = init ? init(PS_MONITOR_DIRECT_MARKER) : nullptr;
  if (!table) return;
  // Only a library that yielded a table is kept; on any earlier return the local library object
  // simply goes out of scope.
  g_monitorLibrary = std::move(library);
  g_monitor = table;
}

}  // namespace

// Numbers outside 1 to 6 make at() throw std::out_of_range.
std::mutex& driverLock(int number) { return g_locks.at(static_cast<std::size_t>(number - 1)); }

const PsMonitor* monitorTable() { return g_monitor; }

}  // namespace tessel::driver

using namespace tessel::driver;

namespace {

const tessel::platform::ExportErrors kEngineErrors{&EngSetLastError};

}  // namespace

extern "C" {

PS_API PsBool DrvQueryDriverInfo(uint32_t query, void* buffer, uint32_t size, uint32_t* needed) {
  return tessel::platform::guardExport<PsBool>(0, kEngineErrors, [&]() -> PsBool {
    // Only query 1 is answered; needed is set before the buffer check, so a caller without a
    // buffer still learns that 4 bytes are needed.
    if (query != kQueryUserModeDriver) {
      EngSetLastError(tessel::platform::kErrorInvalidParameter);
      return 0;
    }
    if (needed) *needed = sizeof(std::uint32_t);
    if (!buffer || size < sizeof(std::uint32_t)) {
      EngSetLastError(tessel::platform::kErrorInsufficientBuffer);
      return 0;
    }
    const std::uint32_t userModeDriver = 1;
    std::memcpy(buffer, &userModeDriver, sizeof userModeDriver);
    return 1;
  });
}

PS_API PsBool DrvEnableDriver(uint32_t engineVersion, uint32_t size, PsDrvEnableData* out) {
  return tessel::platform::guardExport<PsBool>(0, kEngineErrors, [&]() -> PsBool {
    if (engineVersion < PS_ENGINE_VERSION) {
      EngSetLastError(tessel::platform::kErrorBadDriverLevel);
      return 0;
    }
    if (size < sizeof(PsDrvEnableData) || !out) {
      EngSetLastError(tessel::platform::kErrorInvalidParameter);
      return 0;
    }
    out->version = PS_ENGINE_VERSION;
    out->count = static_cast<uint32_t>(std::size(g_hooks));
    out->fns = g_hooks;
    std::lock_guard lock(driverLock(kLockMonitor));
    // Only the first enable loads the monitor; later enables just count.
    if (g_monitorUses++ == 0) {
      loadMonitor();
      if (!g_monitor) g_monitorUses = 0;  // the next enable tries again
    }
    return 1;
  });
}

PS_API void DrvDisableDriver(void) {
  // Locks 4 and 1 are each taken and released at once, so disable waits for any current holder to
  // finish before it touches the monitor.
  tessel::platform::guardExportVoid(kEngineErrors, [] {
    { std::lock_guard lock(driverLock(kLockDriverDisable)); }
    { std::lock_guard lock(driverLock(kLockSharedEntries)); }  // the shared-entry list stays empty
    std::lock_guard lock(driverLock(kLockMonitor));
    // The clamp keeps the count at zero after an enable whose failed load reset it; the table
    // pointer is cleared before the library is released.
    if (--g_monitorUses <= 0) {
      g_monitorUses = 0;
      g_monitor = nullptr;
      g_monitorLibrary.reset();
    }
  });
}

}  // extern "C"

// The driver's three exports and its hook table.
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "driver_state.h"
#include "hooks.h"
#include "platform/code_page.h"
#include "platform/last_error.h"
#include "platform/shared_library.h"
#include "printsystem/print_system.h"

namespace tessel::driver {
namespace {

std::array<std::mutex, 6> g_locks;
int g_monitorUses = 0;
std::unique_ptr<platform::SharedLibrary> g_monitorLibrary;
const PsMonitor* g_monitor = nullptr;

constexpr const char* kMonitorFile = "3/QMV73l.dll";

PsDrvFn g_hooks[] = {
    {PS_INDEX_DrvEnablePDEV, reinterpret_cast<void*>(&DrvEnablePDEV)},
    {PS_INDEX_DrvCompletePDEV, reinterpret_cast<void*>(&DrvCompletePDEV)},
    {PS_INDEX_DrvDisablePDEV, reinterpret_cast<void*>(&DrvDisablePDEV)},
    {PS_INDEX_DrvEnableSurface, reinterpret_cast<void*>(&DrvEnableSurface)},
    {PS_INDEX_DrvDisableSurface, reinterpret_cast<void*>(&DrvDisableSurface)},
    {PS_INDEX_DrvResetPDEV, reinterpret_cast<void*>(&DrvResetPDEV)},
    {PS_INDEX_DrvDisableDriver, reinterpret_cast<void*>(&DrvDisableDriver)},
    {PS_INDEX_DrvEscape, reinterpret_cast<void*>(&DrvEscape)},
    {PS_INDEX_DrvDrawEscape, reinterpret_cast<void*>(&DrvDrawEscape)},
    {PS_INDEX_DrvQueryFont, reinterpret_cast<void*>(&DrvQueryFont)},
    {PS_INDEX_DrvSendPage, reinterpret_cast<void*>(&DrvSendPage)},
    {PS_INDEX_DrvStartPage, reinterpret_cast<void*>(&DrvStartPage)},
    {PS_INDEX_DrvEndDoc, reinterpret_cast<void*>(&DrvEndDoc)},
    {PS_INDEX_DrvStartDoc, reinterpret_cast<void*>(&DrvStartDoc)},
    {PS_INDEX_DrvStartBanding, reinterpret_cast<void*>(&DrvStartBanding)},
    {PS_INDEX_DrvNextBand, reinterpret_cast<void*>(&DrvNextBand)},
};
static_assert(std::size(g_hooks) == 16);

std::optional<std::string> driverDirectory() {
  uint32_t needed = 0;
  GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed);
  if (needed < 2) return std::nullopt;
  std::u16string dir(needed / 2, u'\0');
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, dir.data(), needed, &needed)) return std::nullopt;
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
  g_monitorLibrary = std::move(library);
  g_monitor = table;
}

}  // namespace

std::mutex& driverLock(int number) { return g_locks.at(static_cast<std::size_t>(number - 1)); }

const PsMonitor* monitorTable() { return g_monitor; }

}  // namespace tessel::driver

using namespace tessel::driver;

extern "C" {

PS_API PsBool DrvQueryDriverInfo(uint32_t query, void* buffer, uint32_t size, uint32_t* needed) {
  if (query != 1) {
    EngSetLastError(tessel::platform::kErrorInvalidParameter);
    return 0;
  }
  if (needed) *needed = 4;
  if (!buffer || size < 4) {
    EngSetLastError(tessel::platform::kErrorInsufficientBuffer);
    return 0;
  }
  const std::uint32_t userModeQuery = 1;
  std::memcpy(buffer, &userModeQuery, 4);
  return 1;
}

PS_API PsBool DrvEnableDriver(uint32_t engineVersion, uint32_t size, PsDrvEnableData* out) {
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
  std::lock_guard lock(driverLock(6));
  if (g_monitorUses++ == 0) {
    loadMonitor();
    if (!g_monitor) g_monitorUses = 0;  // the next enable tries again
  }
  return 1;
}

PS_API void DrvDisableDriver(void) {
  { std::lock_guard lock(driverLock(4)); }
  { std::lock_guard lock(driverLock(1)); }  // the shared-entry list stays empty
  std::lock_guard lock(driverLock(6));
  if (--g_monitorUses <= 0) {
    g_monitorUses = 0;
    g_monitor = nullptr;
    g_monitorLibrary.reset();
  }
}

}  // extern "C"

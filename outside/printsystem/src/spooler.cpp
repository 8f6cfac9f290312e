// Spooler services over the system root: printers, driver information,
// printer data and the registry.
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "buffer_packer.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/safe_names.h"
#include "platform/last_error.h"
#include "print_system_state.h"
#include "spooler_state.h"

namespace fs = std::filesystem;
using tessel::platform::SystemRoot;
using tessel::platform::TypedValue;
using namespace tessel::printsystem;
namespace platform = tessel::platform;

namespace tessel::printsystem {
namespace {
std::mutex g_rootLock;
// Root set by PsSetSystemRootUtf8; while it is empty, currentRoot falls back to
// SystemRoot::fromEnvironment.
std::optional<fs::path> g_rootDir;

// Reported by GetPrinterDriverW as both driverPath and configFile inside the driver subfolder,
// with kEnvironment as the environment.
constexpr const char* kDriverFile = "QMV73v.dll";
constexpr const char* kEnvironment = "Linux x64";

// Packs a structure of type T with the texts and blobs that `fill` sets.
template <typename T, typename Fill>
PsBool packInto(void* buffer, uint32_t size, uint32_t* needed, BufferPacker& packer, Fill fill) {
  // The packer must already have reserved every text and blob that fill puts. *needed is written
  // even when the buffer is too small, so a first call without a buffer learns the size.
  const std::size_t need = packer.needed();
  if (needed) *needed = static_cast<uint32_t>(need);
  if (!buffer || size < need) return fail(platform::kErrorInsufficientBuffer);
  packer.begin(buffer);
  auto* out = static_cast<T*>(packer.structure(sizeof(T)));
  fill(*out);
  return 1;
}

uint32_t typeOf(const TypedValue& v) {
  switch (v.type) {
    case TypedValue::Type::Dword: return PS_REG_DWORD;
    case TypedValue::Type::String: return PS_REG_SZ;
    case TypedValue::Type::Binary: return PS_REG_BINARY;
  }
  // Reached only for a type outside the three cases; such a value is reported as binary.
  return PS_REG_BINARY;
}

// Copies a typed value out the way the registry does; returns an error number.
uint32_t copyValue(const std::optional<TypedValue>& v, uint32_t* type, void* data, uint32_t size, uint32_t* needed) {
  // Follows registry conventions: a missing value gives kErrorFileNotFound with needed 0 and *type
  // untouched.
  if (!v) {
    if (needed) *needed = 0;
    return platform::kErrorFileNotFound;
  }
  const auto bytes = v->bytes();
  if (type) *type = typeOf(*v);
  if (needed) *needed = static_cast<uint32_t>(bytes.size());
  // A short buffer still sets *type and *needed: a 4-byte value with size 2 yields
  // PS_ERROR_MORE_DATA and needed 4.
  if (!data || size < bytes.size()) return PS_ERROR_MORE_DATA;
  std::memcpy(data, bytes.data(), bytes.size());
  return platform::kErrorSuccess;
}

// Checks only for null.
bool validPrinter(PsHandle printer) { return printer != nullptr; }

// Folds ASCII letters only; every other byte, including those of multi-byte UTF-8 sequences, stays
// as it is.
std::string lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}
}  // namespace

// Each call builds a new SystemRoot, from the override or from the environment. One call's result
// is therefore kept for a whole operation.
std::optional<SystemRoot> currentRoot() {
  {
    std::lock_guard lock(g_rootLock);
    if (g_rootDir) return SystemRoot(*g_rootDir);
  }
  return SystemRoot::fromEnvironment();
}

std::u16string u16(const std::string& utf8) { return platform::utf8ToUtf16(utf8); }
std::string u8(const char16_t* text) { return text ? platform::utf16ToUtf8(text) : std::string(); }

// Returns 0, which serves as FALSE for PsBool functions and as the failure job id for
// StartDocPrinterW.
PsBool fail(std::uint32_t error) {
  EngSetLastError(error);
  return 0;
}

}  // namespace tessel::printsystem

extern "C" {

// A null or empty dir clears the override, so the environment decides again.
void PsSetSystemRootUtf8(const char* dir) {
  std::lock_guard lock(g_rootLock);
  if (dir && *dir)
    g_rootDir = fs::path(dir);
  else
    g_rootDir.reset();
}

PsBool PsGetSystemRootUtf8(char* buffer, uint32_t size, uint32_t* needed) {
  auto root = currentRoot();
  if (!root) return fail(platform::kErrorPathNotFound);
  const std::string text = root->dir().string();
  // needed includes the terminator: a root path of 8 bytes needs 9.
  if (needed) *needed = static_cast<uint32_t>(text.size() + 1);
  if (!buffer || size < text.size() + 1) return fail(platform::kErrorInsufficientBuffer);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 1;
}

PsBool PsGetPortDeviceUtf8(const char* port, char* buffer, uint32_t size, uint32_t* needed) {
  auto root = currentRoot();
  if (!root || !port) return fail(platform::kErrorInvalidParameter);
  auto device = root->portDevice(port);
  if (!device) return fail(platform::kErrorFileNotFound);
  const std::string text = device->string();
  if (needed) *needed = static_cast<uint32_t>(text.size() + 1);
  if (!buffer || size < text.size() + 1) return fail(platform::kErrorInsufficientBuffer);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 1;
}

PsBool OpenPrinterW(const char16_t* name, PsHandle* printer, const void*) {
  if (!printer) return fail(platform::kErrorInvalidParameter);
  *printer = nullptr;
  auto root = currentRoot();
  if (!root || !name) return fail(platform::kErrorInvalidPrinterName);
  auto info = root->printer(u8(name));
  if (!info) return fail(platform::kErrorInvalidPrinterName);
  auto* p = new (std::nothrow) PsPrinter;
  if (!p) return fail(platform::kErrorNotEnoughMemory);
  // The handle holds a copy of the printer's information; GetPrinterW refreshes it, and other
  // calls use it as stored.
  p->info = *info;
  *printer = p;
  return 1;
}

PsBool ClosePrinter(PsHandle printer) {
  if (!validPrinter(printer)) return fail(platform::kErrorInvalidHandle);
  delete printer;
  return 1;
}

PsBool GetPrinterDriverDirectoryW(const char16_t* server, const char16_t* environment, uint32_t level, void* buffer,
                                  uint32_t size, uint32_t* needed) {
  // Only the local server and the default environment are served, so both must be null.
  if (server || environment || level != 1) return fail(platform::kErrorInvalidParameter);
  auto root = currentRoot();
  if (!root) return fail(platform::kErrorPathNotFound);
  const std::u16string dir = u16(root->driverDirectory().string());
  // Byte count with terminator: a path of 4 UTF-16 units needs 10 bytes.
  const std::size_t need = (dir.size() + 1) * sizeof(char16_t);
  if (needed) *needed = static_cast<uint32_t>(need);
  if (!buffer || size < need) return fail(platform::kErrorInsufficientBuffer);
  std::memcpy(buffer, dir.c_str(), need);
  return 1;
}

PsBool GetPrinterDriverW(PsHandle printer, const char16_t*, uint32_t level, void* buffer, uint32_t size,
                         uint32_t* needed) {
  if (!validPrinter(printer)) return fail(platform::kErrorInvalidHandle);
  if (level != 2) return fail(platform::kErrorInvalidParameter);
  auto root = currentRoot();
  if (!root) return fail(platform::kErrorPathNotFound);
  // The data file is opened inside the driver folder only: a name that leads
  // elsewhere (a folder, "..") is refused.
  if (!platform::isPlainFileName(printer->info.dataFile)) return fail(platform::kErrorFileNotFound);
  const fs::path sub = root->driverSubdirectory();
  // Looks for the data file name inside the subfolder without regard to case; when nothing
  // matches, the name is joined as given.
  const fs::path dataFile = platform::resolveNoCase(sub, printer->info.dataFile).value_or(sub / printer->info.dataFile);
  const std::u16string name = u16(printer->info.driverName), env = u16(kEnvironment),
                       path = u16((sub / kDriverFile).string()), data = u16(dataFile.string());
  BufferPacker packer(sizeof(PsDriverInfo2));
  // path is reserved twice because it is put twice, as driverPath and as configFile.
  for (const auto* t : {&name, &env, &path, &data, &path}) packer.reserve(*t);
  return packInto<PsDriverInfo2>(buffer, size, needed, packer, [&](PsDriverInfo2& out) {
    out.version = 3;
    out.name = packer.put(name);
    out.environment = packer.put(env);
    out.driverPath = packer.put(path);
    out.dataFile = packer.put(data);
    out.configFile = packer.put(path);
  });
}

PsBool GetPrinterW(PsHandle printer, uint32_t level, void* buffer, uint32_t size, uint32_t* needed) {
  if (!validPrinter(printer)) return fail(platform::kErrorInvalidHandle);
  auto root = currentRoot();
  if (!root) return fail(platform::kErrorPathNotFound);
  // Read afresh: another program may have moved the printer to another port.
  if (auto fresh = root->printer(printer->info.name)) printer->info = *fresh;
  const auto& info = printer->info;
  const std::u16string name = u16(info.name), port = u16(info.port), driver = u16(info.driverName), empty;
  // Levels 5, 2 and 9 are served; any other level fails with kErrorInvalidParameter.
  if (level == 5) {
    BufferPacker packer(sizeof(PsPrinterInfo5));
    packer.reserve(name);
    packer.reserve(port);
    return packInto<PsPrinterInfo5>(buffer, size, needed, packer, [&](PsPrinterInfo5& out) {
      out.printerName = packer.put(name);
      out.portName = packer.put(port);
      out.attributes = info.attributes;
    });
  }
  if (level == 2) {
    // Level 2 reports the stored dev mode and level 9 the user's; each is empty with size 0 when
    // none exists. Server and share names are empty strings.
    const auto devMode = root->storedDevMode(info.name).value_or(std::vector<std::uint8_t>{});
    BufferPacker packer(sizeof(PsPrinterInfo2));
    // One reservation per field, in the same order as the puts below.
    for (const auto* t : {&empty, &name, &empty, &port, &driver}) packer.reserve(*t);
    packer.reserve(devMode);
    return packInto<PsPrinterInfo2>(buffer, size, needed, packer, [&](PsPrinterInfo2& out) {
      out.serverName = packer.put(empty);
      out.printerName = packer.put(name);
      out.shareName = packer.put(empty);
      out.portName = packer.put(port);
      out.driverName = packer.put(driver);
      out.devMode = packer.put(devMode);
      out.devModeSize = static_cast<uint32_t>(devMode.size());
      out.attributes = info.attributes;
    });
  }
  if (level == 9) {
    const auto devMode = root->userDevMode(info.name).value_or(std::vector<std::uint8_t>{});
    BufferPacker packer(sizeof(PsPrinterInfo9));
    packer.reserve(devMode);
    return packInto<PsPrinterInfo9>(buffer, size, needed, packer, [&](PsPrinterInfo9& out) {
      out.devMode = packer.put(devMode);
      out.devModeSize = static_cast<uint32_t>(devMode.size());
    });
  }
  return fail(platform::kErrorInvalidParameter);
}

uint32_t GetPrinterDataW(PsHandle printer, const char16_t* value, uint32_t* type, void* data, uint32_t size,
                         uint32_t* needed) {
  // Reads from the fixed key PrinterDriverData.
  return GetPrinterDataExW(printer, u"PrinterDriverData", value, type, data, size, needed);
}

uint32_t GetPrinterDataExW(PsHandle printer, const char16_t* key, const char16_t* value, uint32_t* type, void* data,
                           uint32_t size, uint32_t* needed) {
  // Returns an error number rather than a PsBool, and leaves the thread's last error alone.
  if (!validPrinter(printer) || !key || !value) return platform::kErrorInvalidParameter;
  auto root = currentRoot();
  if (!root) return platform::kErrorFileNotFound;
  // printerData takes the value name before the key.
  return copyValue(root->printerData(printer->info.name, u8(value), u8(key)), type, data, size, needed);
}

uint32_t PsRegGetValueW(const char16_t* keyPath, const char16_t* value, uint32_t* type, void* data, uint32_t size,
                        uint32_t* needed) {
  if (!keyPath || !value) return platform::kErrorInvalidParameter;
  auto root = currentRoot();
  if (!root) return platform::kErrorFileNotFound;
  // The user's measurement system lives in the root's locale file.
  if (lowered(u8(keyPath)) == "hkcu\\control panel\\international" && lowered(u8(value)) == "imeasure")
    return copyValue(TypedValue::ofString(std::to_string(root->locale().measurementSystem)), type, data, size, needed);
  return copyValue(root->registryValue(u8(keyPath), u8(value)), type, data, size, needed);
}

PsBool PsRegKeyExistsW(const char16_t* keyPath) {
  auto root = currentRoot();
  if (!root || !keyPath) return 0;
  // Reads registry.ini from the root on every call and checks only for a section with that path.
  return platform::IniFile(root->dir() / "registry.ini").load().hasSection(u8(keyPath)) ? 1 : 0;
}

}  // extern "C"

// The state of one device context. Created by DrvEnablePDEV inside a private
// arena that holds the record and its buffers; DrvDisablePDEV destroys the
// record and then the arena, which releases everything at once. The first and
// the last 32-bit word carry the signature "DDSP"; every hook but
// DrvEnablePDEV checks both.
#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <vector>

#include "driver/output/output_channel.h"
#include "driver/printlog/print_log.h"
#include "driver/job/job_path.h"
#include "platform/shared_library.h"
#include "platform/system_root.h"
#include "contracts/print_system.h"

namespace tessel::driver {

inline constexpr std::uint32_t kDeviceSignature = 0x50534444;  // "DDSP"
inline constexpr std::size_t kArenaInitialSize = 8192;

// State flags.
enum : std::uint32_t {
  kFlagDocumentStarted = 0x4,
  kFlagOutputFailed = 0x8,
  kFlagCarried100 = 0x100,
  kFlagFirstPageOpened = 0x4000,
  kFlagPageInProgress = 0x8000,
  kFlagPageSuppressed = 0x10000,
  kFlagPageSuppressed2 = 0x80000,
  kFlagContinuesAfterReset = 0x100000,
  kFlagCarried1000000 = 0x1000000,
};
// Surface flags.
enum : std::uint32_t {
  kSurfaceWriteFailed = 0x2,
  kSurfaceBanding = 0x10,
};

// The print-log state that a device carries over a reset: the log with its
// settings (read at device enable) and the job's submission time.
struct PrintLogState {
  std::optional<printlog::PrintLog> log;
  bool enabled() const { return log && log->enabled(); }
  PsSystemTime submitted{};  // universal time of the job's submission
  bool haveSubmitted = false;
};

struct PrinterDevice {
  explicit PrinterDevice(std::pmr::memory_resource* arena)
      : pageBuffer(arena), documentName(arena), printerName(arena), portName(arena) {}

  std::uint32_t signature = kDeviceSignature;

  std::unique_ptr<job::JobPath> job;  // the settings, paper table and renderer of the device

  std::unique_ptr<platform::SharedLibrary> self;  // the driver library, loaded again by its path
  std::pmr::memory_resource* arena = nullptr;
  void* arenaOwner = nullptr;  // what destroyDevice releases

  // Surface.
  PsHsurf surface = nullptr;
  std::pmr::vector<std::uint8_t> pageBuffer;  // the whole page while banding
  int bandCount = 1, bandSize = 0, lastBandSize = 0, bandIndex = 0;
  bool bandsAlongX = false;
  int rowBytes = 0;
  int pageWidth = 0, pageHeight = 0;
  std::uint32_t surfaceFlags = 0;

  PsHandle printer = nullptr;
  std::pmr::u16string documentName;
  std::uint32_t jobId = 0;

  int logicalResolution = 0;
  int copies = 1;

  PsHpalette palette = nullptr;
  PsHdev engineDevice = nullptr;

  std::uint32_t flags = 0;
  int pageCount = 0;

  OutputChannel out;  // "Print TimeOut", direct path, monitor port

  std::pmr::u16string printerName, portName;

  PrintLogState log;
  std::uint64_t byteTotal = 0;

  std::uint32_t signatureEnd = kDeviceSignature;
};

// The device behind a driver handle; null (with the invalid-parameter error)
// when the handle is missing or either signature is wrong.
PrinterDevice* deviceOf(PsDhpdev handle);
PrinterDevice* deviceOf(const PsSurfaceView* view);

// Creates a device in a fresh arena; null when memory is short.
PrinterDevice* createDevice();
// Destroys the device and its arena.
void destroyDevice(PrinterDevice* device);

// Writes through the device's output channel, keeping its flags in step.
bool writeDevice(PrinterDevice& device, std::span<const std::uint8_t> bytes);

}  // namespace tessel::driver

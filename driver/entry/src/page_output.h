// What a device knows about its job and how its pages become bytes: the
// settings core (device mode, paper table, selected entry, geometry) and the
// raster pipeline with the command stream, behind one small interface that
// the hooks call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "driver/settings/device_settings.h"
#include "platform/system_root.h"

namespace tessel::driver {

using ByteWriter = std::function<bool(std::span<const std::uint8_t>)>;

// Hands over each label's uncompressed raster section as the pipeline builds
// it: the 0-based label of the page and the page's label count.
using LabelSink = std::function<void(int label, int labelsPerPage, std::span<const std::uint8_t> section)>;

enum class PageResult { Ok, Cancelled, Failed, OutputFailed };

class PageOutput {
 public:
  virtual ~PageOutput() = default;

  // Device enable: the settings of the printer with the incoming device mode
  // merged; nothing (with `error`) when the printer or its paper table is
  // missing.
  static std::unique_ptr<PageOutput> open(const platform::SystemRoot& root, const std::string& printerName,
                                          std::optional<std::span<const std::uint8_t>> incoming,
                                          std::string* error);

  virtual const DeviceSettings& settings() const = 0;
  const DriverDevMode& devMode() const { return settings().devMode; }

  virtual DeviceGeometry geometry() const = 0;
  virtual SurfaceSize surfaceSize() const = 0;
  // The device's compression flag (off on USB ports unless StartPrinting).
  virtual void setCompression(bool on) = 0;

  // A surface of this page size was created: error diffusion starts afresh.
  virtual bool prepareSurface(int width, int height) = 0;
  virtual void releaseSurface() = 0;

  // Renders a finished page (changed in place) and sends it as page
  // `pageNumber` of the document. `bytesBuilt` receives the page's size;
  // `captureLabel`, when set, sees every label of the page.
  virtual PageResult renderPage(std::uint8_t* bits, int width, int height, std::ptrdiff_t stride, int pageNumber,
                                bool monitorPath, const std::function<bool()>& cancelled, const ByteWriter& write,
                                std::uint64_t* bytesBuilt, const LabelSink& captureLabel) = 0;
  // The print command withheld from the previous page, and the end of the
  // document (spooler path without the bidirectional flag).
  virtual bool sendPageStart(int pageNumber, bool monitorPath, const ByteWriter& write) = 0;
  virtual bool sendDocumentEnd(bool monitorPath, const ByteWriter& write) = 0;
};

}  // namespace tessel::driver

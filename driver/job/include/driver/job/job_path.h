// One job from the printer's settings to the bytes of its pages: the setup of
// a page (device mode values, the selected paper entry, the paper whose media
// definition is sent, the compression rule of the port) and the raster
// pipeline with the command stream. The driver's page hooks, tessel-render and
// the printer application all print through this one path.
//
// A caller opens the job for a printer of a system root, asks for the surface
// size, fills an 8-bit grey page of that size (0 black, 255 white; PageImage
// below holds one) line by line, and hands each finished page to renderPage
// with a byte sink; sendPageStart and sendDocumentEnd write the bytes at the
// page and document boundaries.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/render/error_diffusion.h"
#include "driver/render/page_output.h"
#include "driver/render/raster_pipeline.h"
#include "driver/render/render_settings.h"
#include "driver/settings/device_settings.h"
#include "driver/settings/printer_store.h"
#include "platform/system_root.h"

namespace tessel::job {

// ---- The rules of a page's setup.

// The device mode values that rendering uses; `compression` is the device's
// compression flag (see compressionFor).
render::JobSettings jobSettings(const driver::DriverDevMode& dm, bool compression);

// A paper entry with the fields of its adjusted paper record.
render::PaperGeometry paperGeometry(const driver::PaperEntry& entry);

// The compression flag of a device: on unless the printer's port is a USB
// port, and on in any case with StartPrinting 1.
bool compressionFor(std::optional<std::u16string_view> portName, const driver::DriverDevMode& dm);

// The paper whose media definition goes into the page header: the entry's
// own, unless the printer data "SetMedia" is 1; then the paper of the
// per-user default device mode, else of the stored device mode, else the
// entry's (a printer with neither sends the media of the paper it prints on).
int mediaDefinitionPaper(const driver::DeviceSettings& settings, const driver::PaperEntry& entry);

// The setup of a page for a device's current settings.
render::PageSetup pageSetup(const driver::DeviceSettings& settings, bool compression,
                            const render::MediaDefinitionSource* media);

// The media definitions of a device's paper table, read afresh through the
// paper table library each time one is asked for.
class PaperTableMediaSource : public render::MediaDefinitionSource {
 public:
  explicit PaperTableMediaSource(driver::PaperTableSource source) : source_(std::move(source)) {}
  std::optional<render::MediaDefinition> find(int paperCode) const override;
  // Why the last read failed (a failed read gives no media definition).
  const std::string& lastError() const { return error_; }

 private:
  driver::PaperTableSource source_;
  mutable std::string error_;
};

// ---- A job.

enum class PageResult { Ok, Cancelled, Failed, OutputFailed };

using ByteSink = render::ByteSink;
// Each label's uncompressed raster section as the pipeline builds it: the
// 0-based label of the page and the page's label count.
using LabelSink = std::function<void(int label, int labelsPerPage, std::span<const std::uint8_t> section)>;

// An 8-bit grey page held in memory, white when made.
class PageImage {
 public:
  PageImage(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  // Row y (0-based), `width()` bytes; empty outside the page.
  std::span<std::uint8_t> line(int y);
  // Copies a line in; a longer one is cut, a shorter one leaves the rest.
  void setLine(int y, std::span<const std::uint8_t> grey);
  void clear();  // all white
  render::GreyPage view() { return {pixels_.data(), width_, height_, width_}; }

 private:
  int width_, height_;
  std::vector<std::uint8_t> pixels_;
};

struct PageOptions {
  bool monitorPath = false;        // the language monitor makes the copies (its job header leads each page)
  std::function<bool()> cancelled;  // polled while rendering
  LabelSink captureLabel;           // sees every label of the page
};

class JobPath {
 public:
  explicit JobPath(driver::DeviceSettings settings);

  // The settings of a printer with `incoming` merged as an application's
  // device mode; nothing (with `error`) when the printer or its paper table is
  // missing. Compression follows the printer's port.
  static std::unique_ptr<JobPath> open(const driver::PrinterStore& printer,
                                       std::optional<std::span<const std::uint8_t>> incoming, std::string* error);
  static std::unique_ptr<JobPath> open(const platform::SystemRoot& root, std::string_view printerName,
                                       std::optional<std::span<const std::uint8_t>> incoming, std::string* error);

  const driver::DeviceSettings& settings() const { return settings_; }
  const driver::DriverDevMode& devMode() const { return settings_.devMode; }
  // Merges another device mode (a reset); false when it was refused.
  bool reset(std::span<const std::uint8_t> incoming);

  driver::DeviceGeometry geometry() const;
  driver::SurfaceSize surfaceSize() const;
  bool compression() const { return compression_; }
  void setCompression(bool on) { compression_ = on; }
  // The compression rule for the port the job goes to.
  void setPort(std::optional<std::u16string_view> portName) { compression_ = compressionFor(portName, devMode()); }

  render::PageSetup pageSetup() const;
  // Where the page headers' media definitions come from instead of the paper
  // table (kept by the caller; nullptr: the paper table again).
  void setMediaSource(const render::MediaDefinitionSource* source) { mediaSource_ = source; }

  // A surface of this page size was made: error diffusion starts afresh.
  bool prepareSurface(int width, int height);
  void releaseSurface();

  // Renders a finished page (changed in place) and sends it as page
  // `pageNumber` (1-based) of the document. `bytesBuilt` receives the page's
  // size before copies.
  PageResult renderPage(render::GreyPage page, int pageNumber, const ByteSink& write, const PageOptions& options = {},
                        std::uint64_t* bytesBuilt = nullptr);
  // The print command withheld from the previous page, and the end of the
  // document (both only on the spooler path).
  bool sendPageStart(int pageNumber, bool monitorPath, const ByteSink& write) const;
  bool sendDocumentEnd(bool monitorPath, const ByteSink& write) const;
  // Why the last page failed.
  const std::string& error() const { return renderer_.error(); }

 private:
  driver::DeviceSettings settings_;
  PaperTableMediaSource media_;
  const render::MediaDefinitionSource* mediaSource_ = nullptr;
  bool compression_ = true;
  std::unique_ptr<render::DiffusionState> diffusion_;
  render::PageRenderer renderer_;
};

}  // namespace tessel::job

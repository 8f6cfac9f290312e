// A job: the device's settings, its paper table's media definitions, the
// error diffusion state of its surface and the page renderer.
#include "driver/job/job_path.h"

#include <algorithm>

#include "driver/settings/page_geometry.h"
#include "platform/code_page.h"

namespace tessel::job {

// Negative sizes are clamped to 0, which gives an empty pixel buffer; every pixel starts white.
PageImage::PageImage(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0xFF) {}

// Rows outside the page give an empty span, so setLine with such a row copies nothing.
std::span<std::uint8_t> PageImage::line(int y) {
  if (y < 0 || y >= height_) return {};
  return {pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_),
          static_cast<std::size_t>(width_)};
}

void PageImage::setLine(int y, std::span<const std::uint8_t> grey) {
  const auto row = line(y);
  std::copy_n(grey.begin(), std::min(grey.size(), row.size()), row.begin());
}

void PageImage::clear() { std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0xFF}); }

// media_ reads the member settings_, not the moved-from parameter; settings_ is declared before
// media_, so it is already built.
JobPath::JobPath(driver::DeviceSettings settings) : settings_(std::move(settings)), media_(settings_.source) {}

std::unique_ptr<JobPath> JobPath::open(const platform::SystemRoot& root, std::string_view printerName,
                                       std::optional<std::span<const std::uint8_t>> incoming, std::string* error) {
  // The printer is checked first so that a missing one gives an error naming it.
  if (!root.printer(printerName)) {
    if (error) *error = "no printer named " + std::string(printerName);
    return nullptr;
  }
  return open(driver::RootPrinterStore(root, printerName), incoming, error);
}

std::unique_ptr<JobPath> JobPath::open(const driver::PrinterStore& printer,
                                       std::optional<std::span<const std::uint8_t>> incoming, std::string* error) {
  auto settings = driver::enableDeviceSettings(printer, incoming, error);
  if (!settings) return nullptr;
  auto job = std::make_unique<JobPath>(std::move(*settings));
  std::optional<std::u16string> port;
  // The port counts only when the printer's info can be read and its port is not empty; otherwise
  // compression is decided without a port name.
  if (const auto info = printer.printer(); info && !info->port.empty()) port = platform::utf8ToUtf16(info->port);
  job->setPort(port ? std::optional<std::u16string_view>(*port) : std::nullopt);
  return job;
}

// A reset leaves the compression flag as it was set for the port.
bool JobPath::reset(std::span<const std::uint8_t> incoming) {
  return driver::resetDeviceSettings(settings_, incoming);
}

driver::DeviceGeometry JobPath::geometry() const {
  const auto s = settings_.selection();
  return driver::deviceGeometry(settings_.devMode, settings_.entry(s), settings_.userPaper(s));
}

driver::SurfaceSize JobPath::surfaceSize() const {
  const auto s = settings_.selection();
  return driver::surfaceSize(settings_.devMode, settings_.entry(s), settings_.userPaper(s));
}

render::PageSetup JobPath::pageSetup() const {
  // A source set by the caller replaces the job's own paper-table source.
  return job::pageSetup(settings_, compression_, mediaSource_ ? mediaSource_ : &media_);
}

// Any earlier diffusion state is dropped; new state is made only for error-diffusion halftoning,
// with a line length derived from the setup and this size.
bool JobPath::prepareSurface(int width, int height) {
  const render::PageSetup setup = pageSetup();
  diffusion_.reset();
  if (setup.job.halftone == render::kHalftoneErrorDiffusion)
    diffusion_ = std::make_unique<render::DiffusionState>(render::diffusionLineLength(setup, width, height));
  return true;
}

void JobPath::releaseSurface() { diffusion_.reset(); }

PageResult JobPath::renderPage(render::GreyPage page, int pageNumber, const ByteSink& write,
                               const PageOptions& options, std::uint64_t* bytesBuilt) {
  // Set to 0 first, so every failure reports no bytes built.
  if (bytesBuilt) *bytesBuilt = 0;
  const render::PageSetup setup = pageSetup();
  render::RenderHooks hooks;
  hooks.cancelled = options.cancelled;
  if (options.captureLabel) {
    const int labelsPerPage = setup.paper.labelsPerPage;
    // The callback holds `options` by reference; this is sound only because it is used within this
    // render call.
    hooks.captureLabel = [&options, labelsPerPage](int k, std::span<const std::uint8_t> section) {
      options.captureLabel(k, labelsPerPage, section);
    };
  }
  // A page of another size than the surface was prepared for (a reset
  // changed the paper, or no surface was prepared) gets diffusion state of its
  // own size.
  if (setup.job.halftone == render::kHalftoneErrorDiffusion &&
      (!diffusion_ || diffusion_->lineLength() != render::diffusionLineLength(setup, page.width, page.height)))
    prepareSurface(page.width, page.height);
  const auto status = renderer_.render(setup, page, diffusion_.get(), hooks);
  if (status == render::RenderStatus::Cancelled) return PageResult::Cancelled;
  if (status != render::RenderStatus::Ok) return PageResult::Failed;
  // The size is read before sending, so it counts the page once, before copies.
  if (bytesBuilt) *bytesBuilt = renderer_.bytes().size();
  // A page that rendered but could not be written is told apart from a rendering failure.
  return render::sendPage(renderer_, pageNumber, setup.job.copies, options.monitorPath, write)
             ? PageResult::Ok
             : PageResult::OutputFailed;
}

bool JobPath::sendPageStart(int pageNumber, bool monitorPath, const ByteSink& write) const {
  return render::sendPageStart(pageNumber, monitorPath, write);
}

bool JobPath::sendDocumentEnd(bool monitorPath, const ByteSink& write) const {
  return render::sendDocumentEnd(monitorPath, write);
}

}  // namespace tessel::job

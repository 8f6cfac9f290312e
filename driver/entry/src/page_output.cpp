// The device's job: the settings core for what to print on, the raster
// pipeline and command stream for how a page becomes bytes.
#include "page_output.h"

#include <new>

#include "driver/render/page_header.h"
#include "driver/render/page_output.h"
#include "driver/render/raster_pipeline.h"
#include "driver/render/settings_adapter.h"
#include "driver/settings/paper_lookup.h"

namespace tessel::driver {
namespace {

// Owns the device settings, the media source built from them, the error-diffusion state and the
// renderer; every call rebuilds the page setup from the current selection.
class DevicePageOutput : public PageOutput {
 public:
  // media_ is built from the member settings_.source, which works only because settings_ is
  // declared before media_.
  explicit DevicePageOutput(DeviceSettings settings) : settings_(std::move(settings)), media_(settings_.source) {}

  const DeviceSettings& settings() const override { return settings_; }

  DeviceGeometry geometry() const override {
    const auto s = settings_.selection();
    return deviceGeometry(settings_.devMode, settings_.entry(s), settings_.userPaper(s));
  }
  SurfaceSize surfaceSize() const override {
    const auto s = settings_.selection();
    return driver::surfaceSize(settings_.devMode, settings_.entry(s), settings_.userPaper(s));
  }
  void setCompression(bool on) override { compression_ = on; }

  bool prepareSurface(int width, int height) override {
    const render::PageSetup setup = pageSetup();
    diffusion_.reset();
    // Only halftone mode 3 uses diffusion state, sized by diffusionLineLength; other modes leave
    // it empty. Always returns true.
    if (setup.job.halftone == 3)
      diffusion_ = std::make_unique<render::DiffusionState>(render::diffusionLineLength(setup, width, height));
    return true;
  }
  void releaseSurface() override { diffusion_.reset(); }

  PageResult renderPage(std::uint8_t* bits, int width, int height, std::ptrdiff_t stride, int pageNumber,
                        bool monitorPath, const std::function<bool()>& cancelled, const ByteWriter& write,
                        std::uint64_t* bytesBuilt, const LabelSink& captureLabel) override {
    // Zeroed first so that any failure reports no bytes; once rendering succeeds the size is set
    // before sending, so OutputFailed still reports it.
    if (bytesBuilt) *bytesBuilt = 0;
    const render::PageSetup setup = pageSetup();
    render::RenderHooks hooks;
    hooks.cancelled = cancelled;
    if (captureLabel) {
      const int labelsPerPage = setup.paper.labelsPerPage;
      // Captures captureLabel by reference, which is valid only while this call runs, and adds the
      // page's label count.
      hooks.captureLabel = [&captureLabel, labelsPerPage](int k, std::span<const std::uint8_t> section) {
        captureLabel(k, labelsPerPage, section);
      };
    }
    // A surface made for a page of another size (a reset changed the paper)
    // gets diffusion state of its own size.
    if (setup.job.halftone == 3 &&
        (!diffusion_ || diffusion_->lineLength() != render::diffusionLineLength(setup, width, height)))
      prepareSurface(width, height);
    const auto status = renderer_.render(setup, {bits, width, height, stride}, diffusion_.get(), hooks);
    if (status == render::RenderStatus::Cancelled) return PageResult::Cancelled;
    if (status != render::RenderStatus::Ok) return PageResult::Failed;
    if (bytesBuilt) *bytesBuilt = renderer_.bytes().size();
    // The copy count passed on comes from the device mode.
    return render::sendPage(renderer_, pageNumber, settings_.devMode.dmCopies(), monitorPath, write)
               ? PageResult::Ok
               : PageResult::OutputFailed;
  }

  bool sendPageStart(int pageNumber, bool monitorPath, const ByteWriter& write) override {
    return render::sendPageStart(pageNumber, monitorPath, write);
  }
  bool sendDocumentEnd(bool monitorPath, const ByteWriter& write) override {
    return render::sendDocumentEnd(monitorPath, write);
  }

 private:
  render::PageSetup pageSetup() const {
    render::PageSetup s;
    // compression_ stays true until setCompression changes it.
    s.job = render::jobSettings(settings_.devMode, compression_);
    const auto selection = settings_.selection();
    const PaperEntry& entry = settings_.entry(selection);
    s.paper = render::paperGeometry(entry);
    // The width paper is the table entry that mediaWidthEntry picks for the selected entry.
    s.widthPaper = render::paperGeometry(mediaWidthEntry(settings_.table.entries, entry));
    // The user default's paper size is passed only when a user default exists.
    s.mediaDefinitionCode = render::mediaDefinitionPaper(
        settings_.printer.setMedia == 1,
        settings_.userDefault ? std::optional<int>(settings_.userDefault->dmPaperSize()) : std::nullopt,
        std::optional<int>(settings_.storedDevMode.dmPaperSize()), entry.code());
    // Points into this object, so the setup must not outlive it.
    s.media = &media_;
    return s;
  }

  DeviceSettings settings_;
  render::PaperTableMediaSource media_;
  bool compression_ = true;
  std::unique_ptr<render::DiffusionState> diffusion_;
  render::PageRenderer renderer_;
};

}  // namespace

std::unique_ptr<PageOutput> PageOutput::open(const platform::SystemRoot& root, const std::string& printerName,
                                             std::optional<std::span<const std::uint8_t>> incoming,
                                             std::string* error) {
  auto settings = enableDeviceSettings(root, printerName, incoming, error);
  // A failed settings load returns null, leaving error to enableDeviceSettings.
  if (!settings) return nullptr;
  return std::make_unique<DevicePageOutput>(std::move(*settings));
}

}  // namespace tessel::driver

// The rules that turn a device's settings into the setup of a page.
#include "driver/job/job_path.h"

#include "driver/output/port_class.h"
#include "driver/render/page_header.h"
#include "driver/settings/paper_lookup.h"

namespace tessel::job {

// Takes the rendering fields straight from the device mode, except compression, which comes from
// the caller.
render::JobSettings jobSettings(const driver::DriverDevMode& dm, bool compression) {
  render::JobSettings j;
  j.orientation = dm.dmOrientation();
  j.copies = dm.dmCopies();
  j.printQuality = dm.dmPrintQuality();
  j.yResolution = dm.dmYResolution();
  j.collate = dm.collate();
  j.reverseOrder = dm.reverseOrder();
  j.unit = dm.unit();
  j.mirror = dm.mirror();
  j.halftone = dm.halftone();
  j.contrast = dm.contrast();
  j.brightness = dm.brightness();
  j.qualityMode = dm.qualityMode();
  j.cutRearBlank = dm.cutRearBlank();
  j.mediaClass = dm.mediaClass();
  j.printerHeldMedia = dm.printerHeldMedia();
  j.feed = dm.feed();
  j.compression = compression;
  return j;
}

render::PaperGeometry paperGeometry(const driver::PaperEntry& e) {
  // Fields from the entry itself sit beside the fields of its adjusted paper record; leftOffset
  // fills leftOffsetDots.
  const driver::QldPaperRecord r = e.record();
  render::PaperGeometry p;
  p.code = e.code();
  p.orientation = e.paperOrientation();
  p.width = e.width();
  p.printableWidth = e.printableWidth();
  p.widthDots = e.widthDots();
  p.printableWidthDots = e.printableWidthDots();
  p.length = e.length();
  p.printableLength = e.printableLength();
  p.lengthDots = e.lengthDots();
  p.printableLengthDots = e.printableLengthDots();
  p.leftOffsetDots = e.leftOffset();
  p.labelsPerPage = e.labelsPerPage();
  p.mediaKind = r.mediaKind();
  p.recordFlags = r.flags();
  p.recordWidth = r.width();
  p.recordWidthDots = r.widthDots();
  p.recordLength = r.length();
  p.recordLengthDots = r.lengthDots();
  p.acrossAdjustment = e.acrossAdjustment();
  p.alongAdjustment = e.alongAdjustment();
  return p;
}

// A USB port turns compression off unless StartPrinting is 1; for example a USB port with
// StartPrinting 0 gives false, and any non-USB port gives true.
bool compressionFor(std::optional<std::u16string_view> portName, const driver::DriverDevMode& dm) {
  return driver::classifyPort(portName) != driver::PortClass::Usb || dm.startPrinting() == 1;
}

int mediaDefinitionPaper(const driver::DeviceSettings& settings, const driver::PaperEntry& entry) {
  std::optional<int> userPaper;
  // The per-user paper is passed on only when a per-user default device mode exists.
  if (settings.userDefault) userPaper = settings.userDefault->dmPaperSize();
  return render::mediaDefinitionPaper(settings.printer.setMedia == 1, userPaper, settings.storedPaper, entry.code());
}

render::PageSetup pageSetup(const driver::DeviceSettings& settings, bool compression,
                            const render::MediaDefinitionSource* media) {
  // One selection is used for the entry, so the paper, its width paper and its media code all come
  // from the same entry.
  const auto selection = settings.selection();
  const driver::PaperEntry& entry = settings.entry(selection);
  render::PageSetup s;
  s.job = jobSettings(settings.devMode, compression);
  s.paper = paperGeometry(entry);
  // The width paper is chosen from the whole table relative to the selected entry.
  s.widthPaper = paperGeometry(driver::mediaWidthEntry(settings.table.entries, entry));
  s.mediaDefinitionCode = mediaDefinitionPaper(settings, entry);
  s.media = media;
  return s;
}

std::optional<render::MediaDefinition> PaperTableMediaSource::find(int paperCode) const {
  // The blobs are loaded again on each call; a failed load records its reason in the mutable
  // error_ and gives no definition.
  auto blobs = driver::loadMediaBlobs(source_, &error_);
  if (!blobs) return std::nullopt;
  return render::findMediaDefinition(*blobs, paperCode);
}

}  // namespace tessel::job

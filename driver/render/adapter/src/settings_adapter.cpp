/*
 * Turns the driver's device settings into the render pipeline's PageSetup. jobSettings copies the
 * device mode's rendering fields and paperGeometry copies a paper entry together with its record.
 * pageSetup combines both for the selected entry, adds the entry that gives the media width, and
 * picks the paper code whose media definition is sent. PaperTableMediaSource lets the renderer
 * look up that definition later through the stored pointer, reading the paper table anew on each
 * lookup.
 */
#include "driver/render/settings_adapter.h"

#include "driver/render/page_header.h"

namespace tessel::render {

// The compression flag is not read from the device mode; it is passed in, normally from
// compressionFlag.
JobSettings jobSettings(const driver::DriverDevMode& dm, bool compression) {
  JobSettings j;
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

// mediaKind and the record-prefixed fields come from the raw record, the rest from the entry's
// accessors, so the two sets can differ.
PaperGeometry paperGeometry(const driver::PaperEntry& e) {
  const driver::QldPaperRecord r = e.record();
  PaperGeometry p;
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

// A non-USB port always compresses; a USB port compresses only when StartPrinting is 1.
bool compressionFlag(bool usbPort, const driver::DriverDevMode& dm) { return !usbPort || dm.startPrinting() == 1; }

// Nothing is cached: each find reloads the blobs. A failed load leaves its reason in error_, which
// is mutable so this const lookup can set it.
std::optional<MediaDefinition> PaperTableMediaSource::find(int paperCode) const {
  auto blobs = driver::loadMediaBlobs(source_, &error_);
  if (!blobs) return std::nullopt;
  return findMediaDefinition(*blobs, paperCode);
}

// The stored device mode counts only when ownDevMode accepts its bytes; otherwise storedPaper
// stays empty and mediaDefinitionPaper can fall back to the entry's code. The media source pointer
// is kept, not owned, and the renderer calls it during render, so it must stay valid until then.
PageSetup pageSetup(const driver::DeviceSettings& settings, bool compression,
                    std::optional<std::span<const std::uint8_t>> storedDevMode, const MediaDefinitionSource* media) {
  const auto selection = settings.selection();
  const driver::PaperEntry& entry = settings.entry(selection);
  PageSetup s;
  s.job = jobSettings(settings.devMode, compression);
  s.paper = paperGeometry(entry);
  s.widthPaper = paperGeometry(driver::mediaWidthEntry(settings.table.entries, entry));
  std::optional<int> userPaper;
  if (settings.userDefault) userPaper = settings.userDefault->dmPaperSize();
  std::optional<int> storedPaper;
  if (storedDevMode) {
    if (auto stored = driver::ownDevMode(*storedDevMode)) storedPaper = stored->dmPaperSize();
  }
  s.mediaDefinitionCode = mediaDefinitionPaper(settings.printer.setMedia == 1, userPaper, storedPaper, entry.code());
  s.media = media;
  return s;
}

}  // namespace tessel::render

// From the driver's settings (device mode, paper entries, paper table) to the
// plain input of the raster pipeline and the command stream.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "driver/render/render_settings.h"
#include "driver/settings/device_settings.h"

namespace tessel::render {

// The device mode values that rendering uses. `compression` is the device's
// compression flag (see compressionFlag).
JobSettings jobSettings(const driver::DriverDevMode& dm, bool compression);

// A paper entry with the fields of its adjusted paper record.
PaperGeometry paperGeometry(const driver::PaperEntry& entry);

// The compression flag of a device: on unless the port is a USB port, and on
// in any case with StartPrinting 1. `usbPort` comes from the port class.
bool compressionFlag(bool usbPort, const driver::DriverDevMode& dm);

// The media definitions of a device's paper table, read afresh through the
// paper table library each time one is asked for.
class PaperTableMediaSource : public MediaDefinitionSource {
 public:
  explicit PaperTableMediaSource(driver::PaperTableSource source) : source_(std::move(source)) {}
  std::optional<MediaDefinition> find(int paperCode) const override;
  // Why the last read failed (a failed read gives no media definition).
  const std::string& lastError() const { return error_; }

 private:
  driver::PaperTableSource source_;
  mutable std::string error_;
};

// The setup of a page for a device: the selected entry, the entry that gives
// the media width, and the paper whose media definition is sent ("SetMedia":
// the per-user default device mode's paper, else the stored one's).
// `storedDevMode` is the printer's stored device mode as bytes, if any.
PageSetup pageSetup(const driver::DeviceSettings& settings, bool compression,
                    std::optional<std::span<const std::uint8_t>> storedDevMode,
                    const MediaDefinitionSource* media);

}  // namespace tessel::render

// What the raster pipeline and the command stream need to know about a job:
// a plain copy of the device mode values and of the paper entry in use, so
// that rendering does not depend on how the settings were obtained.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace tessel::render {

inline constexpr int kHeadDots = 832;
inline constexpr int kLineBytes = kHeadDots / 8;  // 104
inline constexpr std::size_t kMediaDefinitionSize = 127;
using MediaDefinition = std::array<std::uint8_t, kMediaDefinitionSize>;

// Halftone methods (the device mode's Halftone).
inline constexpr std::uint8_t kHalftoneThreshold = 1;
inline constexpr std::uint8_t kHalftoneErrorDiffusion = 3;

inline constexpr int kPagePortrait = 1;
inline constexpr int kPageLandscape = 2;

// Device mode values (public fields by their dm names, private settings by
// their names).
struct JobSettings {
  int orientation = 2;     // dmOrientation: 1 portrait, 2 landscape
  int copies = 1;          // dmCopies
  int printQuality = 203;  // dmPrintQuality
  int yResolution = 203;   // dmYResolution
  std::uint8_t collate = 0;
  std::uint8_t reverseOrder = 0;
  std::uint8_t unit = 0;
  std::uint8_t mirror = 0;
  std::uint8_t halftone = 3;  // 0 and 2 ordered dither, 1 fixed threshold, 3 error diffusion
  std::int8_t contrast = 0;
  std::int8_t brightness = 0;
  std::uint8_t qualityMode = 0;
  std::uint8_t cutRearBlank = 0;
  std::uint8_t mediaClass = 0;
  std::uint8_t printerHeldMedia = 0;  // the printer data "SetMedia" is 1
  int feed = 24;                      // top and bottom margin in dots
  bool compression = true;            // the device's compression flag
};

// A paper entry, with the fields of its (adjusted) paper record that the
// stream needs. Sizes in tenths of a millimetre unless named dots.
struct PaperGeometry {
  int code = 0;
  int orientation = 1;  // paper orientation: 2 for a paper that lies rotated
  int width = 0;
  int printableWidth = 0;
  int widthDots = 0;
  int printableWidthDots = 0;
  int length = 0;
  int printableLength = 0;
  int lengthDots = 0;  // 0 for continuous paper
  int printableLengthDots = 0;
  int leftOffsetDots = 0;  // blank head dots before the printable area
  int labelsPerPage = 1;
  std::uint16_t mediaKind = 0;    // record media kind (nType)
  std::uint32_t recordFlags = 0;  // 0x100 round the width up, 0x200 down
  int recordWidth = 0;
  int recordWidthDots = 0;
  int recordLength = 0;
  int recordLengthDots = 0;
  int acrossAdjustment = 0;  // dots; a negative rest shifts the image
  int alongAdjustment = 0;   // dots; negative adds leading blank lines

  bool continuous() const { return lengthDots == 0; }
};

inline constexpr std::uint16_t kMediaKindMask = 0xFF3F;
inline constexpr std::uint16_t kMediaKindContinuous = 0x0A;
inline constexpr std::uint16_t kMediaKindDieCut = 0x0B;
inline constexpr std::uint32_t kFlagWidthRoundUp = 0x100;
inline constexpr std::uint32_t kFlagWidthRoundDown = 0x200;

// Where the media definitions come from: the paper table, read afresh each
// time a page header is built.
class MediaDefinitionSource {
 public:
  virtual ~MediaDefinitionSource() = default;
  // The usable definition for a paper code, if any.
  virtual std::optional<MediaDefinition> find(int paperCode) const = 0;
};

struct PageSetup {
  JobSettings job;
  PaperGeometry paper;       // the entry in use
  PaperGeometry widthPaper;  // the entry whose width the printer is told (a multi-label paper's single label)
  int mediaDefinitionCode = 0;
  const MediaDefinitionSource* media = nullptr;  // none: no media definition
};

}  // namespace tessel::render

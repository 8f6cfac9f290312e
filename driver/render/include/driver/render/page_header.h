// The page header in front of every label: raster mode, the media
// definition when the paper table has one, print information P1 to P10,
// mode settings and the feed amount.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "driver/render/render_settings.h"

namespace tessel::render {

inline constexpr std::size_t kPageHeaderSize = 26;
inline constexpr std::size_t kPageHeaderWithMediaSize = 158;

struct PageHeaderFields {
  std::optional<MediaDefinition> media;
  std::uint8_t validity = 0;   // P1
  std::uint8_t mediaType = 0;  // P2
  std::uint8_t widthMm = 0;    // P3
  std::uint8_t lengthMm = 0;   // P4
  std::uint8_t mode = 0;
  std::uint16_t feedDots = 0;

  std::size_t size() const { return media ? kPageHeaderWithMediaSize : kPageHeaderSize; }
  // Offsets inside the written header.
  std::size_t rasterCountOffset() const { return size() - 15; }  // P5..P8
  std::size_t continuationOffset() const { return size() - 11; }  // P9
};

// The print information, mode and feed of a page, with the given media
// definition (none shortens the header to 26 bytes).
PageHeaderFields pageHeaderFields(const PageSetup& setup, std::optional<MediaDefinition> media);

// Writes the header into `out` (at least fields.size() bytes); returns its size.
std::size_t writePageHeader(const PageHeaderFields& fields, std::uint32_t rasterLines, std::uint8_t continuation,
                            std::span<std::uint8_t> out);

// The paper whose media definition goes into the header: the entry's paper,
// unless the printer data "SetMedia" is 1; then the paper of the per-user
// default device mode, else of the stored device mode, else the entry's.
int mediaDefinitionPaper(bool setMedia, std::optional<int> userDefaultPaper, std::optional<int> storedPaper,
                         int entryPaper);

// The definition for a paper among the table's 127-byte blobs: the first
// whose code (16 bits at offset 21) matches, when its first byte is nonzero.
// Blobs of another size are skipped.
std::optional<MediaDefinition> findMediaDefinition(std::span<const std::vector<std::uint8_t>> blobs, int paperCode);

// Media definitions held in memory (tests, and callers that read the table
// themselves).
class MediaDefinitionList : public MediaDefinitionSource {
 public:
  explicit MediaDefinitionList(std::vector<std::vector<std::uint8_t>> blobs) : blobs_(std::move(blobs)) {}
  std::optional<MediaDefinition> find(int paperCode) const override {
    return findMediaDefinition(blobs_, paperCode);
  }

 private:
  std::vector<std::vector<std::uint8_t>> blobs_;
};

// The media width in millimetres (P3), media type (P2) and label length in
// millimetres (P4) that both the page header and the monitor header carry.
std::uint8_t mediaWidthMm(const PaperGeometry& widthPaper);
std::uint8_t mediaType(const PaperGeometry& paper);
std::uint8_t labelLengthMm(const PaperGeometry& paper);

}  // namespace tessel::render

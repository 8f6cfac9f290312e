// Small settings and pages that the render tests share.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "driver/render/raster_pipeline.h"
#include "driver/render/render_settings.h"

namespace tessel::render::testing {

// 102 mm continuous roll: 832 dots across, no offset.
inline PaperGeometry continuousPaper() {
  PaperGeometry p;
  p.code = 366;
  p.orientation = 1;
  p.width = p.recordWidth = 1040;
  p.printableWidth = 1040;
  p.widthDots = p.recordWidthDots = 832;
  p.printableWidthDots = 832;
  p.mediaKind = kMediaKindContinuous;
  return p;
}

// 62 x 29 mm die-cut labels, printable 54 x 25 mm, 32 dots from head dot 0.
inline PaperGeometry dieCutPaper() {
  PaperGeometry p;
  p.code = 301;
  p.orientation = 1;
  p.width = p.recordWidth = 620;
  p.printableWidth = 540;
  p.widthDots = p.recordWidthDots = 496;
  p.printableWidthDots = 432;
  p.length = p.recordLength = 290;
  p.printableLength = 250;
  p.lengthDots = p.recordLengthDots = 232;
  p.printableLengthDots = 200;
  p.leftOffsetDots = 32;
  p.mediaKind = kMediaKindDieCut;
  return p;
}

inline PageSetup setupFor(const PaperGeometry& paper, int orientation = 1) {
  PageSetup s;
  s.paper = s.widthPaper = paper;
  s.mediaDefinitionCode = paper.code;
  s.job.orientation = orientation;
  return s;
}

// An owned grey page with a row step larger than its width.
struct OwnedPage {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<std::uint8_t> pixels;

  OwnedPage(int w, int h, std::uint8_t fill = 255) : width(w), height(h), stride(w + 5), pixels(static_cast<std::size_t>(stride) * h, fill) {}
  std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * stride + x]; }
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * stride + x]; }
  GreyPage view() { return {pixels.data(), width, height, stride}; }
};

inline OwnedPage randomPage(int w, int h, unsigned seed) {
  OwnedPage page(w, h);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y) {
    // Whole blank rows now and then, so that blank lines appear.
    const bool blank = rng() % 5 == 0;
    for (int x = 0; x < w; ++x) page.at(x, y) = blank ? 255 : static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() : 255);
  }
  return page;
}

}  // namespace tessel::render::testing

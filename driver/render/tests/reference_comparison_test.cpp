// The pipeline against its earlier, plainer implementation (kept with the
// benchmark): on random grey pages in every halftone, both orientations and
// several pages in a row on one diffusion state, both must give the same
// bytes, the same label sections and the same bitmap afterwards.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "reference_pipeline.h"
#include "render_fixture.h"

namespace tessel::render {
namespace {

using testing::OwnedPage;

// Greys of every level with smooth areas, hard edges and blank rows, so that
// diffusion errors grow, cross edges and meet the line ends.
OwnedPage greyPage(int w, int h, std::mt19937& rng) {
  OwnedPage page(w, h);
  const int kind = static_cast<int>(rng() % 3);
  for (int y = 0; y < h; ++y) {
    const bool blank = rng() % 7 == 0;
    for (int x = 0; x < w; ++x) {
      std::uint8_t v;
      if (blank) {
        v = 255;
      } else if (kind == 0) {
        v = static_cast<std::uint8_t>(rng());
      } else if (kind == 1) {
        v = static_cast<std::uint8_t>((x * 7 + y * 3) % 256);
      } else {
        v = (x / 5 + y / 3) % 4 == 0 ? 0 : static_cast<std::uint8_t>(200 + rng() % 56);
      }
      page.at(x, y) = v;
    }
  }
  return page;
}

struct Variant {
  int width;
  int height;
  int orientation;  // the job's; the paper is portrait
  int halftone;
  bool compression;
  int mirror;
  int contrast;
  int brightness;
  int labels;
  int across;
  int along;
  int cutRearBlank;
  int leftOffset = 0;  // head dots before the printable area
};

std::string describe(const Variant& v) {
  return std::to_string(v.width) + "x" + std::to_string(v.height) + " orientation " + std::to_string(v.orientation) +
         " halftone " + std::to_string(v.halftone) + (v.compression ? " packed" : " plain") + " mirror " +
         std::to_string(v.mirror) + " contrast " + std::to_string(v.contrast) + " brightness " +
         std::to_string(v.brightness) + " labels " + std::to_string(v.labels) + " across " + std::to_string(v.across) +
         " along " + std::to_string(v.along) + " offset " + std::to_string(v.leftOffset);
}

void compareOver(const Variant& v, int pages, unsigned seed) {
  SCOPED_TRACE(describe(v));
  PageSetup setup = testing::setupFor(testing::continuousPaper(), v.orientation);
  setup.job.halftone = static_cast<std::uint8_t>(v.halftone);
  setup.job.compression = v.compression;
  setup.job.mirror = static_cast<std::uint8_t>(v.mirror);
  setup.job.contrast = static_cast<std::int8_t>(v.contrast);
  setup.job.brightness = static_cast<std::int8_t>(v.brightness);
  setup.job.cutRearBlank = static_cast<std::uint8_t>(v.cutRearBlank);
  setup.paper.labelsPerPage = v.labels;
  setup.paper.acrossAdjustment = v.across;
  setup.paper.alongAdjustment = v.along;
  setup.paper.leftOffsetDots = v.leftOffset;

  const int length = diffusionLineLength(setup, v.width, v.height);
  DiffusionState state(length);
  reference::DiffusionState referenceState(length);
  PageRenderer renderer;
  reference::PageRenderer referenceRenderer;
  std::vector<std::vector<std::uint8_t>> sections;
  std::vector<std::vector<std::uint8_t>> referenceSections;
  RenderHooks hooks;
  hooks.captureLabel = [&](int, std::span<const std::uint8_t> s) { sections.emplace_back(s.begin(), s.end()); };
  RenderHooks referenceHooks;
  referenceHooks.captureLabel = [&](int, std::span<const std::uint8_t> s) {
    referenceSections.emplace_back(s.begin(), s.end());
  };

  std::mt19937 rng(seed);
  for (int p = 0; p < pages; ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    OwnedPage page = greyPage(v.width, v.height, rng);
    OwnedPage referencePage = page;
    sections.clear();
    referenceSections.clear();
    ASSERT_EQ(renderer.render(setup, page.view(), &state, hooks), RenderStatus::Ok) << renderer.error();
    ASSERT_EQ(referenceRenderer.render(setup, referencePage.view(), &referenceState, referenceHooks), RenderStatus::Ok);
    const auto out = renderer.bytes();
    const auto expected = referenceRenderer.bytes();
    ASSERT_EQ(std::vector<std::uint8_t>(out.begin(), out.end()),
              std::vector<std::uint8_t>(expected.begin(), expected.end()));
    ASSERT_EQ(sections, referenceSections);
    ASSERT_EQ(renderer.labels().size(), referenceRenderer.labels().size());
    for (int y = 0; y < v.height; ++y) {
      for (int x = 0; x < v.width; ++x) ASSERT_EQ(page.at(x, y), referencePage.at(x, y)) << x << "," << y;
    }
  }
}

void fullLabels(std::initializer_list<int> halftones) {
  for (int orientation : {1, 2}) {
    for (int halftone : halftones) {
      // Landscape pages on portrait paper are as long across as the head.
      const int w = orientation == 1 ? 832 : 1218;
      const int h = orientation == 1 ? 1218 : 832;
      compareOver({w, h, orientation, halftone, true, 0, 0, 0, 1, 0, 0, 0}, halftone == 3 ? 3 : 1,
                  100u + static_cast<unsigned>(orientation * 10 + halftone));
    }
  }
}

void smallAndOddPages() {
  // Line lengths around the diffusion's edge cases (4 and 5 are the
  // shortest lines it diffuses, a few more than its chunks and groups) and
  // widths that are not whole bytes.
  const int sizes[][2] = {{4, 4}, {5, 9}, {9, 5}, {17, 33}, {33, 17}, {61, 70}, {100, 37}, {130, 131}, {831, 6}};
  std::mt19937 rng(7);
  unsigned seed = 1;
  for (const auto& size : sizes) {
    for (int orientation : {1, 2}) {
      for (int halftone : {0, 1, 2, 3}) {
        Variant v{size[0], size[1], orientation, halftone, rng() % 2 == 0, static_cast<int>(rng() % 2),
                  static_cast<int>(rng() % 201) - 100, static_cast<int>(rng() % 101) - 50, 1 + static_cast<int>(rng() % 2),
                  rng() % 3 == 0 ? -static_cast<int>(rng() % 9) : 0, rng() % 3 == 0 ? -static_cast<int>(rng() % 5) : 0,
                  static_cast<int>(rng() % 2), rng() % 2 == 0 ? static_cast<int>(rng() % 20) : 0};
        compareOver(v, halftone == 3 ? 3 : 1, seed++);
      }
    }
  }
}

TEST(ReferenceComparison, FullLabelInEveryHalftoneAndOrientationOverSeveralPages) { fullLabels({0, 1, 2, 3}); }

TEST(ReferenceComparison, SmallAndOddPagesWithEverySetting) { smallAndOddPages(); }

// Diffusion takes wider vector instructions where the processor has them;
// the portable code must give the same bytes.
TEST(ReferenceComparison, PortableDiffusionCodeGivesTheSameBytes) {
  DiffusionState::allowWideVectors(false);
  fullLabels({3});
  smallAndOddPages();
  DiffusionState::allowWideVectors(true);
}

}  // namespace
}  // namespace tessel::render

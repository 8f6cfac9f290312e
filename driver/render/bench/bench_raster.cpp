// A full 102 x 152 mm label (832 x 1218 pixels) through the whole pipeline:
// tone table, error diffusion (or thresholding alone), head lines, blank
// lines and PackBits, into the page buffer. The page is restored from a copy
// before every run because the pipeline works in place; that copy is part
// of the measured time. The counter allocs/label counts heap allocations
// made while rendering (0 once the page buffer exists).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "driver/render/raster_pipeline.h"
#include "reference_pipeline.h"

// The replaced operators below pair malloc with free on purpose.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

std::atomic<long> allocations{0};

}  // namespace

void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace tessel::render;

constexpr int kWidth = 832;
constexpr int kHeight = 1218;

// A label-like page: a grey photo area, black bars like a barcode, text-like
// blocks and white margins.
std::vector<std::uint8_t> samplePage() {
  std::vector<std::uint8_t> page(static_cast<std::size_t>(kWidth) * kHeight, 255);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t v = 255;
      if (y >= 40 && y < 500 && x >= 40 && x < 792) {
        v = static_cast<std::uint8_t>(127 + 120 * std::sin(x / 37.0) * std::cos(y / 53.0));
      } else if (y >= 560 && y < 760 && x >= 80 && x < 752) {
        v = ((x / 6) * 7919 % 3 == 0) ? 0 : 255;
      } else if (y >= 800 && y < 1150 && x >= 40 && x < 792 && (y / 24) % 2 == 0) {
        v = ((x * 31 + y * 17) % 11 < 4) ? 0 : 255;
      }
      page[static_cast<std::size_t>(y) * kWidth + x] = v;
    }
  }
  return page;
}

PageSetup labelSetup(int halftone) {
  PageSetup s;
  s.paper.code = 366;
  s.paper.orientation = 1;
  s.paper.width = s.paper.recordWidth = 1040;
  s.paper.printableWidth = 1040;
  s.paper.widthDots = s.paper.recordWidthDots = s.paper.printableWidthDots = kWidth;
  s.paper.mediaKind = kMediaKindContinuous;
  s.widthPaper = s.paper;
  s.job.orientation = 1;
  s.job.halftone = static_cast<std::uint8_t>(halftone);
  s.job.compression = true;
  return s;
}

template <class Renderer, class Diffusion>
void renderLabel(benchmark::State& state, int halftone, bool rows) {
  const std::vector<std::uint8_t> original = samplePage();
  std::vector<std::uint8_t> work = original;
  PageSetup setup = labelSetup(halftone);
  // Landscape on portrait paper: raster lines are the columns of a 1218 x 832 page.
  const int width = rows ? kWidth : kHeight;
  const int height = rows ? kHeight : kWidth;
  if (!rows) setup.job.orientation = 2;
  Diffusion diffusion(diffusionLineLength(setup, width, height));
  Renderer renderer;
  GreyPage page{work.data(), width, height, width};
  renderer.render(setup, page, &diffusion);  // the page buffer is made once
  std::size_t bytesOut = 0;
  const long before = allocations.load();
  for (auto _ : state) {
    std::memcpy(work.data(), original.data(), original.size());
    if (renderer.render(setup, page, &diffusion) != RenderStatus::Ok) state.SkipWithError("render failed");
    bytesOut = renderer.bytes().size();
    benchmark::DoNotOptimize(renderer.bytes().data());
  }
  const long allocs = allocations.load() - before;
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(original.size()));
  state.counters["labels/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["out_bytes"] = static_cast<double>(bytesOut);
  state.counters["allocs/label"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
}

// Each figure twice: the pipeline now and, with the suffix Reference, the
// implementation it replaced.
using Now = PageRenderer;
using Before = reference::PageRenderer;
using NowState = DiffusionState;
using BeforeState = reference::DiffusionState;

void BM_LabelWithDiffusion(benchmark::State& state) { renderLabel<Now, NowState>(state, 3, true); }
void BM_LabelWithDiffusionReference(benchmark::State& state) { renderLabel<Before, BeforeState>(state, 3, true); }
void BM_LabelWithoutDiffusion(benchmark::State& state) { renderLabel<Now, NowState>(state, 0, true); }
void BM_LabelWithoutDiffusionReference(benchmark::State& state) { renderLabel<Before, BeforeState>(state, 0, true); }
void BM_LandscapeLabelWithDiffusion(benchmark::State& state) { renderLabel<Now, NowState>(state, 3, false); }
void BM_LandscapeLabelWithDiffusionReference(benchmark::State& state) {
  renderLabel<Before, BeforeState>(state, 3, false);
}
void BM_LandscapeLabelWithoutDiffusion(benchmark::State& state) { renderLabel<Now, NowState>(state, 0, false); }
void BM_LandscapeLabelWithoutDiffusionReference(benchmark::State& state) {
  renderLabel<Before, BeforeState>(state, 0, false);
}

BENCHMARK(BM_LabelWithDiffusion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelWithDiffusionReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelWithoutDiffusion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelWithoutDiffusionReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LandscapeLabelWithDiffusion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LandscapeLabelWithDiffusionReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LandscapeLabelWithoutDiffusion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LandscapeLabelWithoutDiffusionReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Pages per second through the printer application (IPP in, the printer
// emulator's labels out) from PNG and from PWG raster, beside the CUPS filter
// chain that turns the same PNG into the PWG raster a CUPS queue sends.
#include <benchmark/benchmark.h>
#include <cups/raster.h>

#include "../tests/app_fixture.h"
#include "label_core.h"
#include "media_catalogue.h"

namespace tessel::printerapp::testing {
namespace {

struct Setup {
  AppFixture app;
  std::string media;
  fs::path png, pwg;
  Setup() {
    const auto paper = app.paper(363);
    if (!paper) return;
    media = paper->name;
    const GreyPage page = testPage(paper->width * 203 / 2540, paper->length * 203 / 2540, 1);
    png = app.dir() / "page.png";
    pwg = app.dir() / "page.pwg";
    writeGreyPng(png, page);
    writePwgRaster(pwg, page, media, false);
  }
};

Setup& setup() {
  // The programs sit beside this one.
  if (!platform::environmentVariable("TESSEL_BIN_DIR"))
    platform::setEnvironmentVariable("TESSEL_BIN_DIR", platform::currentProgramPath().parent_path().string());
  static Setup s;
  return s;
}

void printPages(benchmark::State& state, bool raster) {
  auto& s = setup();
  for (auto _ : state) {
    const int before = s.app.labelCount();
    if (!s.app.ippPrint(raster ? s.pwg : s.png, raster ? "image/pwg-raster" : "image/png",
                        {"keyword media " + s.media}) ||
        !waitFor([&] { return s.app.labelCount() > before; }, std::chrono::seconds(30))) {
      state.SkipWithError("the page did not print");
      break;
    }
  }
  state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_AppFromPng(benchmark::State& state) { printPages(state, false); }
void BM_AppFromPwgRaster(benchmark::State& state) { printPages(state, true); }

// What cupsd runs for a queue before the raster leaves for the printer.
void BM_CupsFilterChainPngToPwgRaster(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) {
    if (!AppFixture::run({"/bin/sh", "-c",
                          "exec /usr/sbin/cupsfilter -m image/pwg-raster -o media=" + s.media + " '" + s.png.string() +
                              "' > /dev/null 2>&1"})) {
      state.SkipWithError("cupsfilter failed");
      break;
    }
  }
  state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_AppFromPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_AppFromPwgRaster)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_CupsFilterChainPngToPwgRaster)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
}  // namespace tessel::printerapp::testing

BENCHMARK_MAIN();

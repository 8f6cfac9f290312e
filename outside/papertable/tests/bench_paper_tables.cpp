// Speed of the paper table steps the tool and the driver wait for: loading a
// full list of 100 papers, compiling it, and reading a table through the
// library's decoder.
#include <benchmark/benchmark.h>

#include "papertable/compiler.h"
#include "papertable/qld_file.h"
#include "sizetool/paper_source.h"
#include "test_support.h"

namespace {

using namespace tessel;

// A source with the presets' header and 100 papers (the presets repeated, renumbered).
std::string hundredPapers() {
  const platform::IniDocument presets(papertable::test::readText(papertable::test::presetDir() / "QMV73ad.txt"));
  sizetool::ModelHeader header;
  sizetool::readHeader(presets, header);
  std::vector<sizetool::PaperRecord> papers(100);
  std::vector<const sizetool::PaperRecord*> pointers;
  for (int j = 0; j < 100; ++j) {
    auto& p = papers[static_cast<std::size_t>(j)];
    sizetool::readPaperRecord(presets, j % 17, p, {1252});
    p.nPaperSize = static_cast<std::int16_t>(513 + j);
    p.text(sizetool::PaperText::TmfMediaID) = std::to_string(513 + j);
    p.wSplit = 0;
    pointers.push_back(&p);
  }
  std::string text;
  sizetool::formatSource(header, pointers, {1252}, text);
  return text;
}

void BM_ReadHundredPapers(benchmark::State& state) {
  const platform::IniDocument doc(hundredPapers());
  for (auto _ : state) {
    int n = 0;
    sizetool::PaperRecord r;
    while (n < 100 && sizetool::readPaperRecord(doc, n, r, {1252})) ++n;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ReadHundredPapers)->Unit(benchmark::kMillisecond);

void BM_CompileHundredPapers(benchmark::State& state) {
  papertable::CompileRequest request;
  request.source = platform::IniDocument(hundredPapers());
  request.sourceName = "QMV73ed.txt";
  for (auto _ : state) benchmark::DoNotOptimize(papertable::compileTable(request).ok);
}
BENCHMARK(BM_CompileHundredPapers)->Unit(benchmark::kMillisecond);

void BM_DecodeTable(benchmark::State& state) {
  const auto bytes = papertable::test::readBytes(papertable::test::tableDir() / "QMV73ed.qld");
  for (auto _ : state) benchmark::DoNotOptimize(papertable::decodeQld(bytes).has_value());
}
BENCHMARK(BM_DecodeTable)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Converting the largest database the printer keeps: 65000 rows of 10
// columns (12.4 MB, the same file as scripts/run-benchmarks.sh makes), read
// from a file and written as database LX3 content. Reports rows
// per second and the growth of the peak resident set against the file size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "database_lx3.h"
#include "database_reference.h"
#include "platform/process_memory.h"

using namespace tessel::tmplconv;

namespace {

std::filesystem::path writeDatabase() {
  const auto path = std::filesystem::temp_directory_path() / "tmplconv-bench-65000x10.csv";
  std::ofstream out(path, std::ios::binary);
  out << "Code,Name,City,Street,Zip,Phone,Price,Stock,Note,Date\r\n";
  for (int r = 1; r < 65000; ++r) {
    char code[16], phone[16];
    std::snprintf(code, sizeof code, "C%06d", r);
    std::snprintf(phone, sizeof phone, "%07d", r);
    out << code << ",Customer number " << r << " of the northern region,\"Oslo, Norway\",Main street " << r % 300
        << " building " << r % 17 << "," << 10000 + r % 9000 << ",+47 555 " << phone << "," << r % 1000 << "."
        << r % 100 << "," << r % 77 << ",\"said \"\"fine\"\" about order " << r << ", delivered on time\",2026-12-"
        << 1 + r % 28 << "\r\n";
  }
  return path;
}

template <ConversionResult (*convert)(const std::filesystem::path&, std::uint16_t)>
void convertBench(benchmark::State& state) {
  const auto path = writeDatabase();
  const auto fileSize = std::filesystem::file_size(path);
  const auto before = tessel::platform::peakResidentBytes();
  std::size_t outSize = 0;
  for (auto _ : state) {
    const auto result = convert(path, 1252);
    if (result.error) state.SkipWithError("conversion failed");
    outSize = result.bytes.size();
    benchmark::DoNotOptimize(result.bytes.data());
  }
  const auto growth = tessel::platform::peakResidentBytes() - before;
  state.SetItemsProcessed(state.iterations() * 65000);
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 65000,
                                                    benchmark::Counter::kIsRate);
  state.counters["file_MB"] = static_cast<double>(fileSize) / 1e6;
  state.counters["lx3_MB"] = static_cast<double>(outSize) / 1e6;
  state.counters["peak_growth_MB"] = static_cast<double>(growth) / 1e6;
  state.counters["peak_growth_per_file_byte"] = static_cast<double>(growth) / static_cast<double>(fileSize);
  std::filesystem::remove(path);
}
void BM_CsvDatabase(benchmark::State& state) { convertBench<convertDatabase>(state); }
// The implementation it replaced; run after it, its peak memory growth counts
// from the higher peak the first left behind, so compare the times.
void BM_CsvDatabaseReference(benchmark::State& state) { convertBench<reference::convertDatabase>(state); }
BENCHMARK(BM_CsvDatabase)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CsvDatabaseReference)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

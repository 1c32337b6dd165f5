// How long the host takes to answer the page's requests from the embedded table.
#include <benchmark/benchmark.h>

#include "core/embedded_assets.h"

namespace {

// Each iteration looks up every embedded file by its own path and decompresses it, so the time
// covers a full pass over the table.
void BM_ResolveAndDecompressEveryFile(benchmark::State& state) {
    // The table is built outside the timed loop, so its construction is not counted.
    zelvo::core::AssetTable table(zelvo::core::embedded_files());
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& file : zelvo::core::embedded_files()) {
            const auto* hit = table.resolve(file.path);
            auto body = zelvo::core::brotli_decompress(hit->data, hit->size);
            bytes += body.value().size();
            benchmark::DoNotOptimize(body);
        }
    }
    // `bytes` adds up the decompressed sizes over all iterations, which is the total the byte rate
    // needs.
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ResolveAndDecompressEveryFile)->Unit(benchmark::kMillisecond);

// Times a single resolve of a nested path, with no decompression.
void BM_ResolveInnerPathFallback(benchmark::State& state) {
    zelvo::core::AssetTable table(zelvo::core::embedded_files());
    for (auto _ : state) benchmark::DoNotOptimize(table.resolve("/channels/123/456"));
}
BENCHMARK(BM_ResolveInnerPathFallback);

}  // namespace

BENCHMARK_MAIN();

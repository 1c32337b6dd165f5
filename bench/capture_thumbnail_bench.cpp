// Cost of the capture listing the share picker waits for: one thumbnail per source.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_fakes.h"
#include "core/capture/capture_sources.h"
#include "core/capture/thumbnail.h"

namespace {

/// A frame with gradients and edges, so neither the scaler nor the encoder gets a free ride.
zelvo::ports::RgbaPicture frame(std::uint32_t width, std::uint32_t height) {
    zelvo::ports::RgbaPicture picture{width, height, {}};
    picture.pixels.resize(std::size_t{width} * height * 4);
    std::size_t i = 0;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x, i += 4) {
            picture.pixels[i] = static_cast<std::uint8_t>(x * 255 / width);
            picture.pixels[i + 1] = static_cast<std::uint8_t>(y * 255 / height);
            picture.pixels[i + 2] = static_cast<std::uint8_t>(((x / 24 + y / 24) % 2) * 200);
            picture.pixels[i + 3] = 255;
        }
    return picture;
}

void BM_MakeThumbnail(benchmark::State& state) {
    const auto picture =
        frame(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(zelvo::core::capture::make_thumbnail(picture));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * picture.pixels.size()));
}
BENCHMARK(BM_MakeThumbnail)
    ->Args({3840, 2160})
    ->Args({1920, 1080})
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

/// The frame's bytes added up as 64-bit words: the arithmetic is far cheaper than the
/// reading, so this takes as long as the memory takes to deliver them.
std::uint64_t add_words(const std::uint8_t* bytes, std::size_t size) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        total += word;
    }
    return total;
}

/// The floor under the 4K thumbnail: the same frame only read, once, by two threads taking
/// a half each (the scaler reads every byte once on two threads, and starts its second
/// thread per call as this does).
void BM_ReadFrameTwoThreads(benchmark::State& state) {
    const auto picture = frame(3840, 2160);
    const std::uint8_t* bytes = picture.pixels.data();
    const std::size_t size = picture.pixels.size();
    for (auto _ : state) {
        std::uint64_t second_half = 0;
        std::thread second([&] { second_half = add_words(bytes + size / 2, size - size / 2); });
        const std::uint64_t first_half = add_words(bytes, size / 2);
        second.join();
        benchmark::DoNotOptimize(first_half + second_half);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_ReadFrameTwoThreads)->Repetitions(5)->MinTime(0.1)->UseRealTime()->Unit(benchmark::kMillisecond);

/// One 1920 × 1080 screen and 40 windows of typical desktop sizes; each capture hands
/// out a fresh copy of the picture, as a real capture allocates one.
void BM_ListCaptureSources40Windows(benchmark::State& state) {
    zelvo::test::FakeMonitors monitors;
    monitors.monitors = {{{1, true}, frame(1920, 1080)}};
    zelvo::test::FakeWindows windows;
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {
        {1920, 1040}, {1280, 800}, {960, 1040}, {800, 600}};
    for (std::uint64_t h = 1; h <= 40; ++h) {
        const auto [w, ht] = sizes[h % 4];
        zelvo::test::FakeWindow window;
        window.handle = h;
        window.title = "Окно " + std::to_string(h);
        window.size = zelvo::ports::WindowSize{w, ht};
        window.picture = frame(w, ht);
        windows.windows.push_back(std::move(window));
    }
    for (auto _ : state) {
        auto sources = zelvo::core::capture::list_capture_sources(monitors, windows);
        if (sources.size() != 41) state.SkipWithError("not every source listed");
        benchmark::DoNotOptimize(sources);
    }
}
BENCHMARK(BM_ListCaptureSources40Windows)->Unit(benchmark::kMillisecond);

/// The console table as usual, and the median wall times of the 4K thumbnail and of
/// reading its frame on two threads kept for the results file.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.aggregate_name != "median") continue;
            const std::string name = run.run_name.str();
            if (name.starts_with("BM_MakeThumbnail/3840/2160/")) thumbnail_4k_ms = run.GetAdjustedRealTime();
            if (name.starts_with("BM_ReadFrameTwoThreads/")) read_4k_ms = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double thumbnail_4k_ms = -1;
    double read_4k_ms = -1;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // `make bench` collects its goals from results files in this folder.
    const char* dir = std::getenv("ZELVO_BENCH_RESULTS");
    if (dir && reporter.thumbnail_4k_ms >= 0) {
        std::ofstream out(std::string(dir) + "/capture.json");
        out << "{\"rows\": [{\"goal\": \"4K frame to a 320 px thumbnail\", \"ours\": "
            << reporter.thumbnail_4k_ms
            << ", \"peer\": null, \"unit\": \"ms\", \"ratio\": null, \"target\": \"≤ 5 ms\", \"met\": "
            << (reporter.thumbnail_4k_ms <= 5.0 ? "true" : "false") << "}";
        if (reporter.read_4k_ms >= 0)
            out << ", {\"goal\": \"4K frame only read (33 MB, two threads): the thumbnail's floor\", "
                   "\"ours\": "
                << reporter.read_4k_ms
                << ", \"peer\": null, \"unit\": \"ms\", \"ratio\": null, \"target\": \"information\", "
                   "\"met\": true}";
        out << "]}\n";
    }
    return 0;
}

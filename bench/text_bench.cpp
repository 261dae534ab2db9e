// Throughput of the text building blocks: cleaning date texts, checksumming file names, and gathering the
// paths of a scan into one text (which must stay linear in the number of paths).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "organiser/file_name_checksum.h"
#include "organiser/text_edits.h"
#include "text/code_page.h"
#include "text/text_accumulator.h"

namespace quorrin {
namespace {

// Builds synthetic texts before each timed loop, so that the measured time covers the library
// calls and not the formatting. Two benchmarks take one text per round, stepping through 1,024
// inputs with a wrapping index; the third joins a whole list of paths in every round, at growing
// list sizes. Inputs depend on the index alone, so every run works on the same data.
std::vector<std::string> DateTexts()
{
    std::vector<std::string> texts;
    char text[32];
    for (int i = 0; i < 1024; ++i) {
        // Days stop at 28, so the date exists in every month: i = 59 gives "2009-12-04 11:59:53".
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", 2000 + i % 25, 1 + i % 12, 1 + i % 28, i % 24,
                      i % 60, (i * 7) % 60);
        texts.emplace_back(text);
    }
    return texts;
}

std::vector<std::string> FileNames()
{
    std::vector<std::string> names;
    char name[32];
    for (int i = 0; i < 1024; ++i) {
        // Both patterns give 12 bytes, so each round checksums the same length: i = 3 gives
        // "VID_0003.mp4", i = 4 "IMG_0004.JPG".
        std::snprintf(name, sizeof name, i % 3 == 0 ? "VID_%04d.mp4" : "IMG_%04d.JPG", i);
        names.emplace_back(name);
    }
    return names;
}

// Paths as the folder scan appends them: each but the last followed by "\r\n".
const std::vector<std::string>& ScanPieces(std::size_t count)
{
    // Kept between calls because the library may enter a benchmark several times for one size. A
    // call with another count refills the same vector, so a reference from an earlier call then
    // shows the new list.
    static std::vector<std::string> pieces;
    if (pieces.size() != count) {
        pieces.clear();
        pieces.reserve(count);
        char path[96];
        for (std::size_t i = 0; i < count; ++i) {
            std::snprintf(path, sizeof path, "/home/user/\xE7\x85\xA7\xE7\x89\x87/%04zu/DCIM/%03zuCANON/IMG_%07zu.JPG",
                          2000 + i % 25, 100 + i % 50, i);
            pieces.emplace_back(path);
            if (i + 1 < count) {
                pieces.back() += "\r\n";
            }
        }
    }
    return pieces;
}

void BM_ReplaceEachOnDateTexts(benchmark::State& state)
{
    ScopedCodePage codePage(static_cast<CodePageKind>(state.range(0)));
    const auto texts = DateTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        std::string name = ReplaceEach(texts[i++ % texts.size()], {{"-", ""}, {":", ""}, {" ", "_"}});
        benchmark::DoNotOptimize(name);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) == static_cast<int>(CodePageKind::Utf8) ? "UTF-8" : "GBK");
}
BENCHMARK(BM_ReplaceEachOnDateTexts)
    ->Arg(static_cast<int>(CodePageKind::Utf8))
    ->Arg(static_cast<int>(CodePageKind::DoubleByte));

void BM_Crc32TextOfFileNames(benchmark::State& state)
{
    const auto names = FileNames();
    std::size_t i = 0;
    for (auto _ : state) {
        std::string text = Crc32Text(names[i++ % names.size()]);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Crc32TextOfFileNames);

void BM_AppendPathsThenGetText(benchmark::State& state)
{
    ScopedCodePage codePage(CodePageKind::Utf8);
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto& pieces = ScanPieces(count);
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Creating and destroying the accumulator is timed too, as part of the cost of one
        // gathered text.
        auto accumulator = TextAccumulator::Create();
        for (const auto& piece : pieces) {
            accumulator->Append(piece);
        }
        std::string text = accumulator->GetText();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
        TextAccumulator::Destroy(std::move(accumulator));
    }
    // The linear fit requested at registration needs this value as its N.
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
// Runs with 10,000, 100,000 and 1,000,000 paths.
BENCHMARK(BM_AppendPathsThenGetText)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace quorrin

BENCHMARK_MAIN();

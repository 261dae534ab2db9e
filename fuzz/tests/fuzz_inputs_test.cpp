// Every input kept from fuzzing, replayed through its fuzz body: the seeds (fuzz/corpus/<target>) and the
// inputs that once found a fault (fuzz/regressions/<target>). A body aborts when a promise breaks; the
// sanitizer build catches memory faults on the same inputs.

#include "fuzz/fuzz_bodies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quorrin::fuzz {
namespace {

namespace fs = std::filesystem;

using Body = void (*)(const std::uint8_t*, std::size_t);

std::vector<fs::path> KeptInputs(const std::string& target)
{
    std::vector<fs::path> inputs;
    for (const char* kind : {"corpus", "regressions"}) {
        const fs::path folder = fs::path(QUORRIN_FUZZ_INPUTS) / kind / target;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            if (entry.is_regular_file()) {
                inputs.push_back(entry.path());
            }
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

void Replay(const std::string& target, Body body)
{
    const std::vector<fs::path> inputs = KeptInputs(target);
    ASSERT_FALSE(inputs.empty()) << "no kept inputs for " << target;
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        std::ifstream in(input, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        body(bytes.data(), bytes.size());
    }
    // The empty input, which every target must take too.
    body(nullptr, 0);
}

TEST(FuzzInputs, PictureBytes) { Replay("picture_bytes", &PictureBytes); }

TEST(FuzzInputs, PictureRecode) { Replay("picture_recode", &PictureRecode); }

TEST(FuzzInputs, ImageObjectOperations) { Replay("image_object", &ImageObjectOperations); }

TEST(FuzzInputs, FileReaderAgainstExiv2) { Replay("file_reader", &FileReaderAgainstExiv2); }

TEST(FuzzInputs, BoxReader) { Replay("box_reader", &BoxReader); }

TEST(FuzzInputs, JpegTransform) { Replay("jpeg_transform", &JpegTransform); }

TEST(FuzzInputs, TextAccumulatorOperations) { Replay("text_accumulator", &TextAccumulatorOperations); }

TEST(FuzzInputs, FiledName) { Replay("filed_name", &FiledName); }

TEST(FuzzInputs, ReportReader) { Replay("report_reader", &ReportReader); }

}  // namespace
}  // namespace quorrin::fuzz

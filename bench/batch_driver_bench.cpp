// Files a folder tree into a save folder through a run, headless, for bench/batch_bench.sh when the command-line tool
// is not built. Copies, with month folders, as the window does by default.
//
//   batch_driver_bench SOURCE SAVE

#include "imaging/gdip_image.h"
#include "imaging/library/image_library.h"
#include "organiser/filing_run.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Every file that could not be filed, and a refused run, on the standard error.
class FailuresOnStandardError : public quorrin::RunEvents {
public:
    void RunRefused(quorrin::RunRefusal why, const std::error_code& error) override
    {
        std::fprintf(stderr, "refused (%d): %s\n", static_cast<int>(why), error.message().c_str());
    }
    void FileDone(const quorrin::FileResult& file) override
    {
        if (file.placement.outcome == quorrin::PlacementOutcome::Failed ||
            file.placement.outcome == quorrin::PlacementOutcome::Refused) {
            std::fprintf(stderr, "%s -> %s: %s\n", file.source.c_str(), file.placement.target.c_str(),
                         file.placement.error.message().c_str());
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE SAVE\n", argv[0]);
        return 2;
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1])) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());

    std::uintptr_t token = 0;
    const quorrin::GdiplusStartupInput input;
    quorrin::GdiplusStartup(&token, &input, nullptr);
    quorrin::GdipImage image;
    quorrin::RunOptions options;
    options.layout = {argv[2], true};
    FailuresOnStandardError events;
    const std::atomic<bool> stop{false};
    const quorrin::RunTally tally = quorrin::RunFiling(files, options, image, events, stop);
    return tally.started && !tally.stopped ? 0 : 1;
}

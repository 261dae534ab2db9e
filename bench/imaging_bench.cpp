// Reading the date and model of 1,000 small JPEG files: through the image object (load, then two property
// items) and, side by side, with exiv2 alone (open, read the metadata, find the two keys). The image object
// should cost at most 1.2 times what exiv2 alone costs.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <exiv2/exiv2.hpp>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/gdip_image.h"
#include "imaging/library/image_library.h"

namespace {

constexpr int kFileCount = 1000;

// Encodes in memory one plain picture whose red and green follow the shade: shade 300 gives red 44
// and green 2100 % 256 = 52. Shades 256 apart give the same colour, so the fills repeat within the
// 1,000 files.
std::string SmallJpeg(int shade)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(shade % 256, (shade * 7) % 256, 120));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 80)) {
        throw std::runtime_error("cannot encode a JPEG");
    }
    return bytes.toStdString();
}

// 1,000 JPEG files with DateTimeOriginal and Model in a temporary folder, removed at exit.
class PictureFolder {
public:
    PictureFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorrin-imaging-bench-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and
        // pattern holds the real folder name only after the call.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        folder_ = pattern;
        for (int i = 0; i < kFileCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
            const std::string path = (folder_ / name).string();
            const std::string bytes = SmallJpeg(i);
            // The stream is a temporary that closes at the end of this statement, so the whole
            // file is on hand when exiv2 opens the path next.
            std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            auto image = Exiv2::ImageFactory::open(path);
            image->readMetadata();
            char date[32];
            // The remainders keep each field valid, with days from 1 to 28. File 999 gets day 1 +
            // 19 = 20, hour 15, minute 39 and second 6993 % 60 = 33, thus "2019:05:20 15:39:33".
            std::snprintf(date, sizeof date, "2019:05:%02d %02d:%02d:%02d", 1 + i % 28, i % 24, i % 60, (i * 7) % 60);
            image->exifData()["Exif.Photo.DateTimeOriginal"] = std::string(date);
            image->exifData()["Exif.Image.Model"] = std::string("Camera ") + std::to_string(i % 13);
            // Make and ExposureTime are looked up by neither side; they are further entries in the
            // metadata that both sides read.
            image->exifData()["Exif.Image.Make"] = std::string("Maker");
            image->exifData()["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 125);
            // The tags set above live in memory until this call writes them into the file.
            image->writeMetadata();
            paths_.push_back(path);
        }
    }
    ~PictureFolder()
    {
        // The overload with an error code reports a failed removal without throwing; an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    const std::vector<std::string>& Paths() const { return paths_; }

private:
    std::filesystem::path folder_;
    std::vector<std::string> paths_;
};

const PictureFolder& Pictures()
{
    // Built on the first call and destroyed at normal exit. The benchmarks share the files and
    // only read them.
    static const PictureFolder folder;
    return folder;
}

void ImageObjectReadsDateAndModel(benchmark::State& state)
{
    const auto& paths = Pictures().Paths();
    quorrin::GdipImage image;
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& path : paths) {
            quorrin::PropertyItemRecord date;
            quorrin::PropertyItemRecord model;
            image.LoadFile(path);
            // 36867 and 272 are the decimal EXIF tag numbers of DateTimeOriginal and Model, the
            // same two keys the exiv2 side looks up.
            image.GetPropertyItem(36867, date);
            image.GetPropertyItem(272, model);
            bytes += date.value.size() + model.value.size();
        }
    }
    // Checked after the loop, so the test adds nothing to the timed work.
    if (bytes == 0) {
        state.SkipWithError("no property was read");
    }
    // An item is one file: 3 iterations over 1,000 files count as 3,000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}

void Exiv2AloneFindsDateAndModel(benchmark::State& state)
{
    const auto& paths = Pictures().Paths();
    // The keys are built once, outside the loop, so that parsing their names is not charged to
    // exiv2's time.
    const Exiv2::ExifKey dateKey("Exif.Photo.DateTimeOriginal");
    const Exiv2::ExifKey modelKey("Exif.Image.Model");
    std::size_t found = 0;
    for (auto _ : state) {
        for (const std::string& path : paths) {
            auto picture = Exiv2::ImageFactory::open(path);
            picture->readMetadata();
            Exiv2::ExifData& exif = picture->exifData();
            // Each comparison adds 1 or 0, so an iteration in which every file has both tags adds
            // 2,000.
            found += exif.findKey(dateKey) != exif.end();
            found += exif.findKey(modelKey) != exif.end();
        }
    }
    if (found == 0) {
        state.SkipWithError("no key was found");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}

// Both ways over the same files in turns of 100 files, timed apart, each way first in every other turn (the
// second pass over a turn's files finds warmer caches). The ratio is the image object's time over exiv2's, free
// of the drift between separate runs on a busy machine.
void SideBySideRatio(benchmark::State& state)
{
    const auto& paths = Pictures().Paths();
    quorrin::GdipImage image;
    const Exiv2::ExifKey dateKey("Exif.Photo.DateTimeOriginal");
    const Exiv2::ExifKey modelKey("Exif.Image.Model");
    std::size_t checks = 0;
    // Does the same reads as ImageObjectReadsDateAndModel for the files from begin up to, but not
    // including, end. Both lambdas add to checks, which keeps their results in use.
    const auto readOurs = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            quorrin::PropertyItemRecord date;
            quorrin::PropertyItemRecord model;
            image.LoadFile(paths[i]);
            image.GetPropertyItem(36867, date);
            image.GetPropertyItem(272, model);
            checks += date.length + model.length;
        }
    };
    const auto readBare = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            auto picture = Exiv2::ImageFactory::open(paths[i]);
            picture->readMetadata();
            Exiv2::ExifData& exif = picture->exifData();
            checks += exif.findKey(dateKey) != exif.end();
            checks += exif.findKey(modelKey) != exif.end();
        }
    };
    using Clock = std::chrono::steady_clock;
    // Takes either lambda and returns the time of that one call, so the loop's own bookkeeping
    // stays out of both totals.
    const auto timed = [](const auto& read, std::size_t begin, std::size_t end) {
        const auto before = Clock::now();
        read(begin, end);
        return Clock::now() - before;
    };
    Clock::duration ours{0};
    Clock::duration bare{0};
    bool oursFirst = true;
    for (auto _ : state) {
        for (std::size_t begin = 0; begin < paths.size(); begin += 100) {
            // Cuts the last turn short when the file count is not a multiple of 100.
            const std::size_t end = std::min(paths.size(), begin + 100);
            if (oursFirst) {
                ours += timed(readOurs, begin, end);
                bare += timed(readBare, begin, end);
            } else {
                bare += timed(readBare, begin, end);
                ours += timed(readOurs, begin, end);
            }
            // 1,000 files make 10 turns, five led by each side. As 10 is even, the next iteration
            // starts with the image object again.
            oursFirst = !oursFirst;
        }
    }
    benchmark::DoNotOptimize(checks);
    // The two times are averages for one pass over all files. The ratio divides the raw totals,
    // which share one clock unit, so the number of iterations cancels out. The benchmark's own
    // reported time covers both sides together.
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = std::chrono::duration<double, std::milli>(ours).count() / runs;
    state.counters["exiv2_ms"] = std::chrono::duration<double, std::milli>(bare).count() / runs;
    state.counters["ratio"] = static_cast<double>(ours.count()) / static_cast<double>(bare.count());
}

}  // namespace

BENCHMARK(ImageObjectReadsDateAndModel)->Unit(benchmark::kMillisecond);
BENCHMARK(Exiv2AloneFindsDateAndModel)->Unit(benchmark::kMillisecond);
BENCHMARK(SideBySideRatio)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Same set-up for both sides: BMFF on, no log output (what the image library does at start-up).
    std::uintptr_t token = 0;
    const quorrin::GdiplusStartupInput input;
    quorrin::GdiplusStartup(&token, &input, nullptr);
    // Makes the files before any benchmark runs; otherwise the first one to ask for them would
    // build them during its own set-up. It comes after the start-up call because building the
    // files uses exiv2 as well.
    Pictures();
    // Takes the benchmark library's own flags out of argc and argv, and must come before the run
    // for them to have effect.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

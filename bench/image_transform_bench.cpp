// Rotating a 24-megapixel picture by a quarter turn and making a 160 x 120 thumbnail of it: through the image
// object (RotateFlip, GetThumbnail on decoded pixels) and, side by side, with bare Qt in the same process
// (QImage::transformed, QImage::scaled). Each should take at most 1.2 times what bare Qt takes. ImageMagick's
// convert -rotate and -thumbnail run the whole job (decode, transform, encode) in their own process, for the
// record (skipped when it is not installed).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QImage>
#include <QTransform>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/large_pictures.h"
#include "imaging/codes/image_codes.h"
#include "imaging/gdip_image.h"

namespace {

struct Source {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quorrin-transform-bench-" + std::to_string(::getpid()));
    std::string jpeg = (folder / "source.jpg").string();
    QImage decoded;

    Source()
    {
        std::filesystem::create_directories(folder);
        decoded = quorrin::bench::GrainyPhoto();
        if (!decoded.save(QString::fromStdString(jpeg), "JPEG", 90)) {
            throw std::runtime_error("cannot write the source picture");
        }
        decoded = QImage(QString::fromStdString(jpeg));  // the pixels as the decoder gives them
    }
    ~Source() { std::filesystem::remove_all(folder); }
};

const Source& Picture()
{
    static const Source source;
    return source;
}

// An image object holding the decoded picture (decoded once, outside the timing).
void LoadDecoded(quorrin::GdipImage& image)
{
    if (!image.LoadFile(Picture().jpeg) || image.GetPixelFormat() == 0 ||
        !image.RotateFlip(quorrin::kRotateNoneFlipNone)) {
        throw std::runtime_error("cannot load the picture");
    }
}

void RotateObject(benchmark::State& state)
{
    quorrin::GdipImage image;
    LoadDecoded(image);
    for (auto _ : state) {
        if (!image.RotateFlip(quorrin::kRotate90FlipNone)) {
            state.SkipWithError("RotateFlip failed");
            return;
        }
    }
}

void RotateQt(benchmark::State& state)
{
    QImage image = Picture().decoded;
    for (auto _ : state) {
        image = image.transformed(QTransform().rotate(90));
        benchmark::DoNotOptimize(image.constBits());
    }
}

void ThumbnailObject(benchmark::State& state)
{
    quorrin::GdipImage image;
    LoadDecoded(image);
    quorrin::GdipImage thumbnail;
    for (auto _ : state) {
        if (!image.GetThumbnail(160, 120, thumbnail)) {
            state.SkipWithError("GetThumbnail failed");
            return;
        }
        thumbnail.Dispose();
    }
}

void ThumbnailQt(benchmark::State& state)
{
    const QImage& image = Picture().decoded;
    for (auto _ : state) {
        QImage thumbnail = image.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(thumbnail.constBits());
    }
}

void Magick(benchmark::State& state, const char* options)
{
    quorrin::bench::RunMagick(state, Picture().jpeg, options, (Picture().folder / "magick.jpg").string());
}

void RotateMagick(benchmark::State& state) { Magick(state, "-rotate 90"); }
void ThumbnailMagick(benchmark::State& state) { Magick(state, "-thumbnail 160x120!"); }

BENCHMARK(RotateObject)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RotateQt)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RotateMagick)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ThumbnailObject)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(ThumbnailQt)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(ThumbnailMagick)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

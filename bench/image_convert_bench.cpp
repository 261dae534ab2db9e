// Converting a 24-megapixel picture, JPEG to PNG and PNG to JPEG (quality 90): through the image object (load,
// then save, which decodes the pixels on the way) and, side by side, with bare Qt image I/O in the same process
// (read, then write). The image object should take at most 1.1 times what bare Qt takes. ImageMagick's convert
// runs the same work in its own process, for the record (skipped when it is not installed).

#include <benchmark/benchmark.h>

#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/large_pictures.h"
#include "imaging/codes/image_codes.h"
#include "imaging/gdip_image.h"
#include "imaging/library/guid_text.h"

namespace {

// A folder with the two source pictures: smooth colour with some grain, like a photograph.
struct Sources {
    std::filesystem::path folder;
    std::string jpeg;
    std::string png;

    Sources()
    {
        folder = std::filesystem::temp_directory_path() / ("quorrin-convert-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const QImage image = quorrin::bench::GrainyPhoto();
        jpeg = (folder / "source.jpg").string();
        png = (folder / "source.png").string();
        if (!image.save(QString::fromStdString(jpeg), "JPEG", 90) || !image.save(QString::fromStdString(png), "PNG")) {
            throw std::runtime_error("cannot write the source pictures");
        }
    }
    ~Sources() { std::filesystem::remove_all(folder); }
};

const Sources& Pictures()
{
    static const Sources sources;
    return sources;
}

std::string Target(const char* name) { return (Pictures().folder / name).string(); }

quorrin::EncoderParameterList Quality90()
{
    quorrin::EncoderParameterRecord quality{quorrin::GuidToText(quorrin::kEncoderQuality), 1,
                                            quorrin::kEncoderParameterValueTypeLong, std::vector<std::uint8_t>(4)};
    const std::uint32_t value = 90;
    std::memcpy(quality.value.data(), &value, 4);
    return {1, {quality}};
}

void ObjectConvert(benchmark::State& state, const std::string& source, const quorrin::Guid& format, bool quality90)
{
    const std::string target = Target("object.out");
    const quorrin::EncoderParameterList parameters = Quality90();
    for (auto _ : state) {
        quorrin::GdipImage image;
        if (!image.LoadFile(source) ||
            !image.SaveFile(target, quorrin::GuidToText(format), quality90 ? &parameters : nullptr)) {
            state.SkipWithError("the image object failed");
            return;
        }
    }
}

void QtConvert(benchmark::State& state, const std::string& source, const char* format, int quality)
{
    const QString target = QString::fromStdString(Target("qt.out"));
    for (auto _ : state) {
        QImageReader reader(QString::fromStdString(source));
        reader.setAllocationLimit(256);
        QImage image;
        if (!reader.read(&image)) {
            state.SkipWithError("Qt could not read");
            return;
        }
        QImageWriter writer(target, format);
        writer.setQuality(quality);
        if (!writer.write(image)) {
            state.SkipWithError("Qt could not write");
            return;
        }
    }
}

void JpegToPngObject(benchmark::State& state)
{
    ObjectConvert(state, Pictures().jpeg, quorrin::kImageFormatPNG, false);
}
void JpegToPngQt(benchmark::State& state) { QtConvert(state, Pictures().jpeg, "png", -1); }
void JpegToPngMagick(benchmark::State& state)
{
    quorrin::bench::RunMagick(state, Pictures().jpeg, "", Target("magick.png"));
}
void PngToJpegObject(benchmark::State& state) { ObjectConvert(state, Pictures().png, quorrin::kImageFormatJPEG, true); }
void PngToJpegQt(benchmark::State& state) { QtConvert(state, Pictures().png, "jpeg", 90); }
void PngToJpegMagick(benchmark::State& state)
{
    quorrin::bench::RunMagick(state, Pictures().png, "-quality 90", Target("magick.jpg"));
}

BENCHMARK(JpegToPngObject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(JpegToPngQt)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(JpegToPngMagick)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PngToJpegObject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PngToJpegQt)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PngToJpegMagick)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

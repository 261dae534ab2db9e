#pragma once
// What the picture benchmarks share: a 24-megapixel picture like a photograph, and ImageMagick's convert run as its
// own process for comparison.

#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

namespace quorrin::bench {

constexpr int kPhotoWidth = 6000;
constexpr int kPhotoHeight = 4000;

// Smooth colour with some grain.
inline QImage GrainyPhoto()
{
    QImage image(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
    std::minstd_rand random(1);
    for (int y = 0; y < kPhotoHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kPhotoWidth; ++x) {
            const int grain = static_cast<int>(random() % 9) - 4;
            line[x] = qRgb(std::clamp(x * 255 / kPhotoWidth + grain, 0, 255),
                           std::clamp(y * 255 / kPhotoHeight + grain, 0, 255), std::clamp(128 + grain, 0, 255));
        }
    }
    return image;
}

// Times `convert SOURCE OPTIONS TARGET`; skipped when ImageMagick is not installed.
inline void RunMagick(benchmark::State& state, const std::string& source, const std::string& options,
                      const std::string& target)
{
    if (std::system("command -v convert >/dev/null 2>&1") != 0) {
        state.SkipWithError("ImageMagick's convert is not installed");
        return;
    }
    const std::string command = "convert '" + source + "' " + options + " '" + target + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("convert failed");
            return;
        }
    }
}

}  // namespace quorrin::bench
